# Wraps CMake. make demo / make test are the quick start.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# make install PREFIX=/opt/quarnel installs elsewhere than CMAKE_INSTALL_PREFIX.
PREFIX ?=
# CMake's own progress lines only, not make's directory chatter.
MAKEFLAGS += --no-print-directory
# Installs missing Debian packages as root, or says how to and stops.
DEPS = scripts/deps.sh

.PHONY: all release test test-asan test-tsan windows test-windows dist-windows fuzz demo bench install package check-package clean

# The Windows console build: cross-compiled with mingw-w64, tested under Wine
# in a Wine prefix of its own inside the build folder.
WINDOWS_BUILD = $(BUILD)/windows
# libewf, libvmdk, libvhdi and libqcow have no mingw-w64 package: each is
# built once from Debian's source package into a cache outside the clone,
# keyed by the source version, and linked from the build folder
# (scripts/libyal_windows.sh).
LIBEWF_WINDOWS ?= $(abspath $(WINDOWS_BUILD))/libewf/install
# The Sleuth Kit's library likewise, from the next Debian release's source
# package (scripts/sleuthkit_windows.sh).
SLEUTHKIT_WINDOWS ?= $(abspath $(WINDOWS_BUILD))/sleuthkit/install
# libxml2 (DFXML hash files) likewise, from the source of the version the
# Linux build links (scripts/libxml2_windows.sh).
LIBXML2_WINDOWS ?= $(abspath $(WINDOWS_BUILD))/libxml2/install
# afflib (AFF images) likewise, over OpenSSL's libcrypto built the same way
# (scripts/openssl_windows.sh, scripts/afflib_windows.sh).
OPENSSL_WINDOWS ?= $(abspath $(WINDOWS_BUILD))/openssl/install
AFFLIB_WINDOWS ?= $(abspath $(WINDOWS_BUILD))/afflib/install
CONTAINER_LIBRARIES = libvmdk libvhdi libqcow
LIBYAL_WINDOWS = $(foreach lib,$(CONTAINER_LIBRARIES),$(abspath $(WINDOWS_BUILD))/$(lib)/install)
empty =
space = $(empty) $(empty)
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	-DCMAKE_BUILD_TYPE=Release -DLIBEWF_WINDOWS_DIR=$(LIBEWF_WINDOWS) \
	-DSLEUTHKIT_WINDOWS_DIR=$(SLEUTHKIT_WINDOWS) -DLIBXML2_WINDOWS_DIR=$(LIBXML2_WINDOWS) \
	-DOPENSSL_WINDOWS_DIR=$(OPENSSL_WINDOWS) -DAFFLIB_WINDOWS_DIR=$(AFFLIB_WINDOWS) \
	"-DLIBYAL_WINDOWS_DIRS=$(subst $(space),;,$(LIBYAL_WINDOWS))" $(CMAKE_FLAGS)
# Builds (or takes from the cache) the libraries of the Windows build.
define windows_libraries
	@JOBS=$(JOBS) scripts/libyal_windows.sh libewf $(dir $(LIBEWF_WINDOWS))
	@for lib in $(CONTAINER_LIBRARIES); do \
		JOBS=$(JOBS) scripts/libyal_windows.sh $$lib $(abspath $(WINDOWS_BUILD))/$$lib || exit 1; done
	@JOBS=$(JOBS) scripts/sleuthkit_windows.sh $(dir $(SLEUTHKIT_WINDOWS))
	@JOBS=$(JOBS) scripts/libxml2_windows.sh $(dir $(LIBXML2_WINDOWS))
	@JOBS=$(JOBS) scripts/openssl_windows.sh $(dir $(OPENSSL_WINDOWS))
	@JOBS=$(JOBS) scripts/afflib_windows.sh $(OPENSSL_WINDOWS) $(dir $(AFFLIB_WINDOWS))
endef
# UTF-8 file names whatever locale the caller has (none, on a fresh machine).
WINE_ENV = LC_ALL=C.UTF-8 WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix WINEDEBUG=-all

# The quick start's stages print a line each, their output kept in
# $(BUILD)/logs and shown when they fail (VERBOSE=1 shows it all); colour
# only on a terminal.
STAGE = scripts/stage.sh
COLOUR := $(shell [ -t 2 ] && echo ON || echo OFF)
CMAKE_COLOUR = -DCMAKE_COLOR_DIAGNOSTICS=$(COLOUR) -DCMAKE_COLOR_MAKEFILE=$(COLOUR)

all: release

release:
	@$(DEPS) build
	@$(STAGE) $(BUILD)/logs/release-configure.log "configure (release)" \
		cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF $(CMAKE_COLOUR) $(CMAKE_FLAGS)
	@$(STAGE) $(BUILD)/logs/release-build.log "build (release)" cmake --build $(BUILD)/release -j $(JOBS)

# The plain tree runs every test; the others leave out the multi-GiB cases
# (label slow), whose only risk, 64-bit offsets, is the same in every tree.
TEST_CONFIGURE = cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_COLOUR) $(CMAKE_FLAGS)
TEST_CMAKE = $(TEST_CONFIGURE) >/dev/null

test:
	@$(DEPS) build test
	@$(STAGE) $(BUILD)/logs/test-configure.log "configure (test)" $(TEST_CONFIGURE)
	@$(STAGE) $(BUILD)/logs/test-build.log "build (test)" cmake --build $(BUILD)/test -j $(JOBS)
	@STAGE_RESULT="tests passed\|tests failed" $(STAGE) $(abspath $(BUILD))/logs/test-run.log "test" \
		ctest --test-dir $(BUILD)/test --output-on-failure -j $(JOBS)

# The sanitizer trees build at -O1 with line tables only, as the sanitizers
# advise: reports keep their file and line, and the trees build and run in
# less time than at -O0 with full debug information (AddressSanitizer) or at
# -O2 (ThreadSanitizer).
test-asan:
	@$(DEPS) build test
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=address,undefined \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS) -LE slow

test-tsan:
	@$(DEPS) build test
	cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=thread \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cd $(BUILD)/tsan && ctest --output-on-failure -j $(JOBS) -LE slow

windows:
	@$(DEPS) build windows
	$(windows_libraries)
	$(WINDOWS_CMAKE) -DQUARNEL_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quarnel

# The cross-check compares with the Linux binary of the test tree, built
# here if make test has not built it yet.
test-windows: $(WINDOWS_BUILD)/wineprefix/system.reg
	$(windows_libraries)
	$(TEST_CMAKE)
	cmake --build $(BUILD)/test -j $(JOBS) --target quarnel
	$(WINDOWS_CMAKE) -DQUARNEL_TESTS=ON >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	# One Wine server for all the tests, kept 30 s past its last client: a
	# test that started just as a server was going away met "recvmsg:
	# Connection reset by peer".
	$(WINE_ENV) wineserver -p30
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow
	$(WINE_ENV) tests/windows/cross_check.sh $(WINDOWS_BUILD)/quarnel.exe $(BUILD)/test/quarnel
	$(WINE_ENV) tests/windows/names_check.sh $(WINDOWS_BUILD)/quarnel.exe $(BUILD)/test/quarnel \
		$(WINDOWS_BUILD)/locales
	$(WINE_ENV) tests/windows/media_check.sh $(WINDOWS_BUILD)/quarnel.exe $(BUILD)/test/quarnel
	$(WINE_ENV) tests/windows/explain_check.sh $(WINDOWS_BUILD)/quarnel.exe $(BUILD)/test/quarnel
	tests/windows/imports_check.sh $(WINDOWS_BUILD)/quarnel.exe $(WINDOWS_BUILD)
	tests/windows/reproducible_check.sh $(WINDOWS_BUILD)
	$(MAKE) dist-windows >/dev/null
	$(WINE_ENV) tests/windows/dist_check.sh $(BUILD)/$(DIST_NAME).zip

# The release an examiner carries: quarnel-<version>-windows-x64.zip with the
# exe, a README for Windows, the licences and where the libraries' source is.
# Texts get CR LF line ends for Notepad; the zip holds no time of its own
# (every file dated to the commit), so it is the same for the same commit.
VERSION = $(shell sed -n 's/^project.quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST_NAME = quarnel-$(VERSION)-windows-x64
DIST_DIR = $(WINDOWS_BUILD)/dist/$(DIST_NAME)
dpkgVersion = $(shell dpkg-query -W -f '$${Version}' $(1))
crlf = sed -e 's/$$/\r/' $(1) >$(2)

dist-windows: windows
	rm -rf $(WINDOWS_BUILD)/dist $(BUILD)/$(DIST_NAME).zip
	mkdir -p $(DIST_DIR)/licences
	cp $(WINDOWS_BUILD)/quarnel.exe $(DIST_DIR)/
	sed -e 's/@VERSION@/$(VERSION)/' packaging/windows/README.txt | sed -e 's/$$/\r/' >$(DIST_DIR)/README.txt
	sed -e 's/@LIBGCRYPT_VERSION@/$(call dpkgVersion,libgcrypt-mingw-w64-dev)/g' \
		-e 's/@LIBGPG_ERROR_VERSION@/$(call dpkgVersion,libgpg-error-mingw-w64-dev)/g' \
		-e "s/@LIBEWF_VERSION@/$$(cat $(LIBEWF_WINDOWS)/VERSION)/g" \
		-e "s/@SLEUTHKIT_VERSION@/$$(cat $(SLEUTHKIT_WINDOWS)/VERSION)/g" \
		-e "s/@LIBVMDK_VERSION@/$$(cat $(WINDOWS_BUILD)/libvmdk/install/VERSION)/g" \
		-e "s/@LIBVHDI_VERSION@/$$(cat $(WINDOWS_BUILD)/libvhdi/install/VERSION)/g" \
		-e "s/@LIBQCOW_VERSION@/$$(cat $(WINDOWS_BUILD)/libqcow/install/VERSION)/g" \
		-e "s/@LIBXML2_VERSION@/$$(cat $(LIBXML2_WINDOWS)/VERSION)/g" \
		-e "s/@OPENSSL_VERSION@/$$(cat $(OPENSSL_WINDOWS)/VERSION)/g" \
		-e "s/@AFFLIB_VERSION@/$$(cat $(AFFLIB_WINDOWS)/VERSION)/g" \
		-e 's/@ZLIB_VERSION@/$(call dpkgVersion,libz-mingw-w64-dev)/g' \
		packaging/windows/THIRD-PARTY.txt | sed -e 's/$$/\r/' >$(DIST_DIR)/THIRD-PARTY.txt
	mkdir -p $(DIST_DIR)/doc
	for f in doc/*.md; do $(call crlf,$$f,$(DIST_DIR)/doc/$$(basename $$f .md).txt); done
	cp doc/report.schema.json $(DIST_DIR)/doc/
	$(call crlf,LICENSE,$(DIST_DIR)/LICENSE.txt)
	$(call crlf,/usr/share/common-licenses/LGPL-2.1,$(DIST_DIR)/licences/LGPL-2.1.txt)
	$(call crlf,/usr/share/doc/libgcrypt-mingw-w64-dev/copyright,$(DIST_DIR)/licences/libgcrypt-copyright.txt)
	$(call crlf,/usr/share/doc/libgpg-error-mingw-w64-dev/copyright,$(DIST_DIR)/licences/libgpg-error-copyright.txt)
	$(call crlf,/usr/share/doc/mingw-w64-x86-64-dev/copyright,$(DIST_DIR)/licences/mingw-w64-copyright.txt)
	$(call crlf,/usr/share/common-licenses/LGPL-3,$(DIST_DIR)/licences/LGPL-3.txt)
	$(call crlf,/usr/share/common-licenses/GPL-3,$(DIST_DIR)/licences/GPL-3.txt)
	$(call crlf,$(LIBEWF_WINDOWS)/copyright,$(DIST_DIR)/licences/libewf-copyright.txt)
	$(call crlf,$(SLEUTHKIT_WINDOWS)/copyright,$(DIST_DIR)/licences/sleuthkit-copyright.txt)
	$(foreach lib,$(CONTAINER_LIBRARIES),$(call crlf,$(WINDOWS_BUILD)/$(lib)/install/copyright,$(DIST_DIR)/licences/$(lib)-copyright.txt);)
	$(call crlf,$(LIBXML2_WINDOWS)/copyright,$(DIST_DIR)/licences/libxml2-copyright.txt)
	$(call crlf,$(OPENSSL_WINDOWS)/copyright,$(DIST_DIR)/licences/openssl-copyright.txt)
	$(call crlf,$(AFFLIB_WINDOWS)/copyright,$(DIST_DIR)/licences/afflib-copyright.txt)
	$(call crlf,/usr/share/doc/libz-mingw-w64-dev/copyright,$(DIST_DIR)/licences/zlib-copyright.txt)
	find $(WINDOWS_BUILD)/dist -exec touch -h -d @$$(git log -1 --format=%ct 2>/dev/null || echo 0) {} +
	# Modes of their own, not the builder's umask: the zip's bytes are the same everywhere.
	find $(WINDOWS_BUILD)/dist -type d -exec chmod 755 {} +
	find $(WINDOWS_BUILD)/dist -type f -exec chmod 644 {} +
	chmod 755 $(DIST_DIR)/quarnel.exe
	cd $(WINDOWS_BUILD)/dist && find $(DIST_NAME) | LC_ALL=C sort | TZ=UTC zip -X -q -D $(abspath $(BUILD))/$(DIST_NAME).zip -@
	@echo "$(BUILD)/$(DIST_NAME).zip"

# Created once; wineboot would otherwise offer to download Mono and Gecko.
$(WINDOWS_BUILD)/wineprefix/system.reg:
	@$(DEPS) build test windows
	mkdir -p $(WINDOWS_BUILD)
	$(WINE_ENV) WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1
	$(WINE_ENV) wineserver -w

# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang under ASan and UBSan
# in a folder of their own, run side by side for FUZZ_SECONDS each from
# their seed corpora (fuzz/corpus/<target>); what they find new is kept in
# the build folder.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = csv_reader_fuzz bytesize_fuzz cmdline_fuzz peer_hashes_fuzz
fuzz:
	@$(DEPS) build fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TESTS=OFF \
		-DQUARNEL_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

demo: release
	@./demo.sh $(BUILD)/release/quarnel

bench:
	@$(DEPS) build bench
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	for b in $(BUILD)/bench/*_bench; do $$b; done
	bench/commands_bench.sh $(BUILD)/bench/quarnel
	cmake -S . -B $(BUILD)/bench-library -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF \
		-DQUARNEL_MULTILANE_MD5=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/bench-library -j $(JOBS) --target quarnel
	bench/jobs_bench.sh $(BUILD)/bench/quarnel 5 $(BUILD)/bench-library/quarnel
	bench/auto_jobs_bench.sh $(BUILD)/bench/quarnel 5
	bench/explain_bench.sh $(BUILD)/bench/quarnel
	bench/ewf_writer_bench.sh $(BUILD)/bench/quarnel_image_write
	bench/resume_bench.sh $(BUILD)/bench/quarnel

# DESTDIR stages the files for a package, as usual.
install: release
	cmake --install $(BUILD)/release $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package, in the release build folder: quarnel_<version>_<arch>.deb.
# Its files are dated from the last commit, as the Windows zip's are.
SOURCE_DATE = $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
package: release
	@$(DEPS) build package
	cd $(BUILD)/release && SOURCE_DATE_EPOCH=$(SOURCE_DATE) cpack -G DEB
	@ls $(BUILD)/release/quarnel_*.deb

# Installs into a scratch prefix, lints the package and installs it into a
# scratch root; checks the dependency script on a machine without packages.
check-package: package
	tests/package/check_package.sh $(BUILD)/release
	tests/package/deps_test.sh

clean:
	rm -rf $(BUILD)
