# The two commands a player or developer needs: `make play` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60

PACKAGE_BUILD ?= build-package
# More CMake options for the package's build, such as its maintainer:
# PACKAGE_FLAGS='-DTESSARIN_MAINTAINER="Jane Doe <jane@example.net>"'
PACKAGE_FLAGS ?=

# Compiler warnings are errors in CI (CI=true there, and .ci/run asks for it
# outright), in every build below, the package's and the page's included, so
# that no new warning gets in. On a player's machine they
# stay warnings: a newer compiler that warns about something must not stop
# `make play`. WARNINGS_AS_ERRORS=ON builds as CI does.
ifneq ($(filter true 1,$(CI)),)
WARNINGS_AS_ERRORS ?= ON
else
WARNINGS_AS_ERRORS ?= OFF
endif
WARNINGS = -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WARNINGS_AS_ERRORS)


.PHONY: play test build test-build sanitize tidy fuzz format format-check bench package clean web web-build

# The game, and the tests too when GoogleTest is there (playing needs only a
# compiler, CMake, pkg-config and ncursesw).
build:
	cmake -S . -B $(BUILD) $(WARNINGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The same build, with the tests required.
test-build:
	cmake -S . -B $(BUILD) $(WARNINGS) $(CMAKE_FLAGS) -DTESSARIN_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# Builds the game alone (not the tests) and starts it in run/, where its
# score file stays between plays.
play:
	cmake -S . -B $(BUILD) $(WARNINGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target tessarin
	mkdir -p run
	cp data/tessarin.ins run/tessarin.ins
	cd run && ../$(BUILD)/tessarin

test: test-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DTESSARIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# clang-tidy over every source the build compiles; any finding fails. The
# web edition's own files need Emscripten's headers and are left out, and so
# is the include check's broken tree, which is never compiled.
tidy: test-build
	git ls-files '*.cpp' | grep -v -e libfuzzer_main -e '^web/web_' -e '^tests/fixtures/' | xargs -P $(JOBS) -n 1 clang-tidy -p $(BUILD) --quiet

# Each fuzz target for FUZZ_SECONDS, from a copy of its committed corpus; a
# crash, a sanitizer report or a broken invariant fails. New inputs that
# show a fault belong in tests/fuzz/corpus/, where the tests replay them.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz $(WARNINGS) -DTESSARIN_FUZZ=ON -DTESSARIN_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzz_scorefile fuzz_instructionfile fuzz_keystream
	rm -rf build-fuzz/corpus && cp -r tests/fuzz/corpus build-fuzz/corpus
	build-fuzz/tests/fuzz_scorefile $(CURDIR)/build-fuzz/corpus/scores -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/
	build-fuzz/tests/fuzz_instructionfile $(CURDIR)/build-fuzz/corpus/instructions -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/
	build-fuzz/tests/fuzz_keystream $(CURDIR)/build-fuzz/corpus/keys -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(CURDIR)/build-fuzz/

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails, naming each place, where a source is not laid out as .clang-format says.
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)

# A Debian package, laid out as Debian installs games (the binary in
# /usr/games, the data in /usr/share/games), built with Debian's hardening
# flags: $(PACKAGE_BUILD)/tessarin_<version>-<revision>_<arch>.deb. Its
# files are dated as Debian's tools date them, from debian/changelog's
# latest entry unless SOURCE_DATE_EPOCH is set already, so that two builds
# of one source give the same package. Without Debian's build flags, its
# dependencies worked out or fakeroot to give the binary its group, the
# package would be wrong: make stops before it builds anything. CPack
# writes it to a folder of its own, and only a package made whole is moved
# to its place.
ifneq ($(filter package,$(MAKECMDGOALS)),)
package_missing := $(sort $(if $(shell command -v dpkg-buildflags),,dpkg-dev) \
  $(if $(shell command -v dpkg-shlibdeps),,dpkg-dev) $(if $(shell command -v fakeroot),,fakeroot))
ifneq ($(package_missing),)
$(error make package needs the Debian package(s) $(package_missing): sudo apt-get install $(package_missing))
endif
endif
CHANGELOG_DATE = $(shell sed -n 's/^ -- .*  //p' debian/changelog | head -n 1)
package: export DEB_BUILD_MAINT_OPTIONS ?= hardening=+all
package: export SOURCE_DATE_EPOCH ?= $(shell date -d '$(CHANGELOG_DATE)' +%s)
package:
	@test -n "$(CHANGELOG_DATE)" || { echo "debian/changelog has no dated entry" >&2; exit 1; }
	rm -rf $(PACKAGE_BUILD)/*.deb $(PACKAGE_BUILD)/cpack
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) $(WARNINGS) -DCMAKE_BUILD_TYPE=None -DTESSARIN_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games \
	  -DTESSARIN_PACKAGING=cpack $(PACKAGE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB -B $(abspath $(PACKAGE_BUILD))/cpack
	mv $(PACKAGE_BUILD)/cpack/*.deb $(PACKAGE_BUILD)/


# The browser edition: a folder of static files, built with Emscripten and
# served on the loopback address only. Debian's Emscripten finds its
# JavaScript modules through NODE_PATH when node is not Debian's own.
# Built for size: every byte of the game's code is sent to the player's
# browser, and a smaller module compiles sooner; the game's turn needs no
# more speed than that gives.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
web-build:
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} emcmake cmake -S . -B $(WEB_BUILD) $(WARNINGS) -DCMAKE_BUILD_TYPE=MinSizeRel
	NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves on WEB_PORT, or the next free port above it when that is taken.
web: web-build
	@python3 web/serve.py $(WEB_BUILD)/site $(WEB_PORT)

clean:
	rm -rf build build-sanitize build-fuzz build-package build-web
