# The two commands a player or developer needs: `make play` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60

.PHONY: play test build sanitize tidy fuzz format bench clean web web-build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Starts the game in run/, where its score file stays between plays.
play: build
	mkdir -p run
	cp data/tessarin.ins run/tessarin.ins
	cd run && ../$(BUILD)/tessarin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DTESSARIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# clang-tidy over every source the build compiles; any finding fails. The
# web edition's own files need Emscripten's headers and are left out.
tidy: build
	git ls-files '*.cpp' | grep -v -e libfuzzer_main -e '^web/' -e web_backend | xargs -P $(JOBS) -n 1 clang-tidy -p $(BUILD) --quiet

# Each fuzz target for FUZZ_SECONDS, from a copy of its committed corpus; a
# crash, a sanitizer report or a broken invariant fails. New inputs that
# show a fault belong in tests/fuzz/corpus/, where the tests replay them.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DTESSARIN_FUZZ=ON -DTESSARIN_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzz_scorefile fuzz_instructionfile fuzz_keystream
	rm -rf build-fuzz/corpus && cp -r tests/fuzz/corpus build-fuzz/corpus
	build-fuzz/tests/fuzz_scorefile $(CURDIR)/build-fuzz/corpus/scores -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/
	build-fuzz/tests/fuzz_instructionfile $(CURDIR)/build-fuzz/corpus/instructions -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/
	build-fuzz/tests/fuzz_keystream $(CURDIR)/build-fuzz/corpus/keys -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)

# The browser edition: a folder of static files, built with Emscripten and
# served on the loopback address only. Debian's Emscripten finds its
# JavaScript modules through NODE_PATH when node is not Debian's own.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
web-build:
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} cmake --build $(WEB_BUILD) -j $(JOBS)

web: web-build
	@echo "Tessarin is on http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	cd $(WEB_BUILD)/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

clean:
	rm -rf build build-sanitize build-fuzz build-web
