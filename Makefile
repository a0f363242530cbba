# Quick start: `make run` opens the window, `make test` runs every test. Both install what they
# need: `make run` and `make build` the packages that building and running need (build-deps),
# `make test` and the targets for developers those and the test tools (deps).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
WEB_BUILD ?= build-web
AARCH64_BUILD ?= build-aarch64
WASM_BUILD ?= build-wasm
PREFIX ?= /usr/local
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build-deps build dungeon test test-release test-asan run screenshot translations bench fuzz format format-check install deb spectrum-screenshot maze-screenshot sheet windows aarch64 wasm web web-serve web-screenshot web-test-tools clean

all: build

deps:
	@scripts/install-deps test

build-deps:
	@scripts/install-deps build

# The tests of the Windows, ARM and WebAssembly builds run from this tree, under Wine, qemu-user
# and node, and the browser edition's in chromium. Configured again when this file changes, so
# an older tree takes up the options.
$(BUILD)/CMakeCache.txt: Makefile
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DVISTREL_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) \
	    -DVISTREL_AARCH64_BUILD=$(abspath $(AARCH64_BUILD)) -DVISTREL_WASM_BUILD=$(abspath $(WASM_BUILD)) \
	    -DVISTREL_WEB_BUILD=$(abspath $(WEB_BUILD))

build: build-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The tests and the benchmarks are built where their tools are installed (VISTREL_TESTS and
# VISTREL_BENCH are AUTO), so that `make build` needs the build's packages alone; the test
# targets install the tools and ask for the tests.
TESTS_ON = grep -qx 'VISTREL_TESTS:STRING=ON' $(1)/CMakeCache.txt || cmake $(1) -DVISTREL_TESTS=ON

# The window and its tests too: Qt shows no sanitizer findings on the offscreen platform.
# Its real arithmetic is our own extended type, so that every test also proves that type's
# outputs the x87's, byte for byte. Configured again when this file changes, so an older tree
# takes up the options.
$(ASAN_BUILD)/CMakeCache.txt: Makefile
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVISTREL_SANITIZE=ON -DVISTREL_GUI=ON \
	    -DVISTREL_OWN_EXTENDED=ON -DVISTREL_TESTS=ON

test-release: deps $(BUILD)/CMakeCache.txt windows aarch64 wasm web web-test-tools
	$(call TESTS_ON,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

test: test-release test-asan

run: build
	@scripts/run-window $(BUILD)/app/vistrel

# The pictures of the documentation take the test tools: a virtual X display, Fuse, ImageMagick.
screenshot: deps build
	@scripts/screenshot $(BUILD)/app/vistrel docs/screenshot.png

# The window's texts gathered from the sources into the .ts files, whose translations are
# then filled in by hand (Qt Linguist, or any editor).
translations: build-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target update_translations

spectrum-screenshot: deps build
	@scripts/spectrum-screenshot $(BUILD)/app/vistrel docs/spectrum.png

maze-screenshot: deps build
	@scripts/maze-screenshot $(BUILD)/app/vistrel docs/maze.gif

# The sample game of examples/dungeon/, in pasmo source and in C, as tapes and snapshots in
# $(BUILD)/dungeon/.
dungeon: deps build
	examples/dungeon/build $(BUILD)/app/vistrel $(BUILD)/dungeon

# The contact sheet of the sample face's three listings, made in a scratch folder.
sheet: build
	rm -rf $(BUILD)/sheet && mkdir -p $(BUILD)/sheet
	$(BUILD)/app/vistrel --quiet --decimal-separator , -C $(BUILD)/sheet \
	    import $(CURDIR)/examples/brick_wall.bmp series90 series45 sheet $(CURDIR)/docs/sheet.png

# The last figures: the sample's series in our own extended type (build-bench-own) and under
# node, each against the x87's; the browser page's weight and first view.
bench: deps wasm web web-test-tools
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVISTREL_GUI=OFF -DVISTREL_TESTS=OFF \
	    -DVISTREL_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target vistrel_bench series_shapes_bench draw_bench \
	    maze_bench extended_bench
	cmake -S . -B build-bench-own $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVISTREL_GUI=OFF \
	    -DVISTREL_TESTS=OFF -DVISTREL_BENCH=ON -DVISTREL_OWN_EXTENDED=ON
	cmake --build build-bench-own -j $(JOBS) --target extended_bench
	build-bench/bench/vistrel_bench
	build-bench/bench/series_shapes_bench
	build-bench/bench/draw_bench
	scripts/extended-bench 5 build-bench/bench/extended_bench build-bench-own/bench/extended_bench \
	    "node $(WASM_BUILD)/extended_bench.js"
	VISTREL_SITE=$(WEB_BUILD)/site VISTREL_NODE_MODULES=$(WEB_BUILD)/npm/node_modules node web/bench.mjs
	build-bench/bench/maze_bench

# The command line for 64-bit Windows, cross-built with MinGW-w64 against libraries that the
# script cross-builds once from Debian's sources; leaves $(WINDOWS_BUILD)/vistrel-VERSION-win64.zip.
windows: deps
	scripts/build-libraries windows $(WINDOWS_BUILD)/libraries $(JOBS)
	cmake -S . -B $(WINDOWS_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DVISTREL_WINDOWS_LIBRARIES=$(abspath $(WINDOWS_BUILD))/libraries
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && cpack -G ZIP

# The command line for 64-bit ARM Linux, cross-built with Debian's g++-aarch64-linux-gnu against
# libraries that the script cross-builds once from Debian's sources; leaves $(AARCH64_BUILD)/app/vistrel,
# which qemu-aarch64 -L /usr/aarch64-linux-gnu runs here.
aarch64: deps
	scripts/build-libraries aarch64 $(AARCH64_BUILD)/libraries $(JOBS)
	cmake -S . -B $(AARCH64_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
	    -DVISTREL_TARGET_LIBRARIES=$(abspath $(AARCH64_BUILD))/libraries
	cmake --build $(AARCH64_BUILD) -j $(JOBS) --target vistrel

# The command line for WebAssembly, built with Debian's emscripten against libraries that the
# script builds once from Debian's sources; leaves $(WASM_BUILD)/vistrel.js, which node runs
# (`node $(WASM_BUILD)/vistrel.js ARGS...`), and the series bench beside it.
wasm: deps
	scripts/build-libraries wasm $(WASM_BUILD)/libraries $(JOBS)
	cmake -S . -B $(WASM_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten.cmake \
	    -DVISTREL_TARGET_LIBRARIES=$(abspath $(WASM_BUILD))/libraries
	cmake --build $(WASM_BUILD) -j $(JOBS) --target vistrel extended_bench

# The browser edition: a static site in $(WEB_BUILD)/site with the page's engine, the command line
# built for WebAssembly as a module for the page's worker; web-serve serves it on
# http://127.0.0.1:8080/.
web: deps wasm
	cmake --build $(WASM_BUILD) -j $(JOBS) --target page_engine
	web/build-site $(WEB_BUILD) $(WASM_BUILD)/web

web-serve: web
	node web/tools/serve.mjs $(WEB_BUILD)/site 8080

web-screenshot: web web-test-tools
	VISTREL_SITE=$(WEB_BUILD)/site VISTREL_NODE_MODULES=$(WEB_BUILD)/npm/node_modules \
	    node web/screenshot.mjs docs/browser.png

# playwright-core for the browser tests, into the web build's own node_modules (it drives
# Debian's chromium and downloads no browser).
$(WEB_BUILD)/npm/node_modules/.package-lock.json: web/package.json web/package-lock.json
	mkdir -p $(WEB_BUILD)/npm
	cp web/package.json web/package-lock.json $(WEB_BUILD)/npm/
	cd $(WEB_BUILD)/npm && npm ci --ignore-scripts --no-audit --no-fund
web-test-tools: deps $(WEB_BUILD)/npm/node_modules/.package-lock.json

# DESTDIR, when given, stages the files below it (cmake --install reads it from the environment).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Leaves $(BUILD)/vistrel_VERSION_ARCH.deb, for `apt install ./$(BUILD)/vistrel_*.deb`.
# MAINTAINER="Name <address>" names its maintainer (by default DEBFULLNAME <DEBEMAIL>, else the
# project's address).
deb: build
	$(if $(MAINTAINER),cmake $(BUILD) "-DVISTREL_PACKAGE_MAINTAINER=$(MAINTAINER)" && cmake --build $(BUILD) -j $(JOBS))
	cd $(BUILD) && cpack -G DEB

FUZZ_SECONDS ?= 60
fuzz: deps
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_SECONDS)

# The C++ sources that git tracks, laid out by the repository's .clang-format; the examples'
# C files for SDCC are the games' own (font.h is written by make_art.py).
CXX_SOURCES = git ls-files -z '*.cpp' '*.h' ':!examples/'
format: deps
	$(CXX_SOURCES) | xargs -0 clang-format -i
format-check: deps
	$(CXX_SOURCES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(AARCH64_BUILD) $(WASM_BUILD) $(WEB_BUILD) build-bench \
	    build-bench-own build-fuzz
