// audio_test.cpp - the tones as the sound device receives them
