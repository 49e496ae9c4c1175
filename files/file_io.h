// file_io.h - the thin layer under every data file operation: each outcome is
// tested as the call returns, and a failure raises a FatalError with its code
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int RecordSize = 256;
using Record = uint8_t[RecordSize];

// An open data file. A replacement is written under a temporary name beside
// the real one and renamed over it only once it is complete, so the file
// that was there stays whole until then.
struct DataFile {
  int Fd = -1;
  const char* Name = "";
  bool Reading = false;
  char TempName[64] = {};
};

DataFile OpenForReading(const char* name, bool alsoWriting);
// Reads one whole record; a file that ends first raises 100.
void ReadRecord(DataFile& file, Record& record);
// Reads up to size bytes; 0 at the end of the file.
size_t ReadBytes(DataFile& file, uint8_t* buffer, size_t size);
void CloseFile(DataFile& file);

DataFile CreateReplacement(const char* name);
// Writes one whole record; a disk that fills first raises 101.
void WriteRecord(DataFile& file, const Record& record);
// Flushes the replacement to the disk and renames it over the real file.
void CommitReplacement(DataFile& file);

// The FatalError code for a failed call's errno.
int16_t CodeForErrno(int error, bool creating);

// Fault injection, for tests: the next calls of one step fail with an errno
// of the caller's choice, or a write comes back short.
enum class FileStep { Open, Create, Read, Write, Flush, Rename, Close, Count };

struct FileFault {
  int SkipCalls;  // calls of the step that still succeed before the fault
  int Error;      // errno the failing call reports; 0 for a short write or read
  int Times;      // how many calls fail, once the fault has begun
};

void InjectFileFault(FileStep step, FileFault fault);
void ClearFileFaults();
