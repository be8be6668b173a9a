# Thin front door over CMake: every real rule lives in CMakeLists.txt.
BUILD      ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
PACKAGE_BUILD ?= build-package
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

CMAKE_FLAGS ?=

# The tool, its package and the demo need only the build packages, and a compiler that
# warns where ours does not still builds them. The tests need GoogleTest and libvterm, and
# there every warning is an error. Each kind has a tree of its own, so switching between
# them never rebuilds.
TOOL_OPTIONS = -DHUEPATCH_TESTS=OFF -DHUEPATCH_WERROR=OFF
TEST_OPTIONS = -DHUEPATCH_TESTS=ON -DHUEPATCH_WERROR=ON
BENCH        = OFF

.PHONY: all configure test check test-plain test-asan fuzz demo bench install uninstall package clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(TOOL_OPTIONS) \
		-DHUEPATCH_BENCH=$(BENCH) $(CMAKE_FLAGS) >/dev/null

# The fuzzers (clang, a tree of their own) run first, so that the test runner's summary
# is the last thing printed. Each stage says what it does and about how long it takes
# (measured at JOBS=6 on a shared 15-core machine; a tree built before takes seconds to bring up to
# date).
test:
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory test-plain test-asan

# One test or a few, by name, and the tree's build before them: make check T=REGEX (a ctest
# regular expression; every test without it), ASAN=1 for the sanitizer tree.
check:
	$(MAKE) --no-print-directory $(if $(ASAN),test-asan,test-plain) TESTS='$(T)'

TESTS ?=
ASAN_WHAT = under the address and undefined-behaviour sanitizers
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
# $(1) the tree, $(2) what it is, $(3) its CMake options, $(4) the build's time, $(5) the
# environment of its tests, $(6) their time.
define test_tree
	@echo "== $(1): building the tool and the tests $(2), every warning an error ($(4) from scratch)"
	@cmake -S . -B $(1) $(TEST_OPTIONS) $(3) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(1) -j $(JOBS)
	@echo "== $(1): running $(if $(TESTS),the tests matching '$(TESTS)',every test) $(2) ($(if $(TESTS),a few seconds each,$(6)))"
	cd $(1) && $(5) ctest --output-on-failure --no-tests=error -j $(JOBS) $(if $(TESTS),-R '$(TESTS)')
endef

test-plain:
	$(call test_tree,$(TEST_BUILD),without sanitizers,,about 40 s,,about 30 s)

test-asan:
	$(call test_tree,$(ASAN_BUILD),$(ASAN_WHAT),-DHUEPATCH_SANITIZE=ON,about 100 s,$(ASAN_ENV),about 35 s)

fuzz:
	sh fuzz/run.sh $(FUZZ_BUILD)

# Quiet: the build's progress would push the first step off the screen; errors still show
# (they go to standard error).
demo:
	@$(MAKE) --no-print-directory all >/dev/null
	@sh demo/run-demo.sh $(BUILD)

# The benchmarks measure the tool as users build it, without the tests (libvterm needed).
bench: BENCH = ON
bench: all
	sh bench/run-all.sh $(BUILD)

# CMake's manifest names the files without DESTDIR; installed-files.txt names them where they
# stand, for make uninstall.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip
	@awk -v root="$(DESTDIR)" '{ print root $$0 }' $(BUILD)/install_manifest.txt \
		>$(BUILD)/installed-files.txt

# Undoes the last install from $(BUILD), given the same PREFIX and DESTDIR.
uninstall:
	@sh packaging/uninstall.sh $(BUILD)/installed-files.txt "$(DESTDIR)$(PREFIX)"

# Built as Debian builds its packages: where dpkg-buildflags is installed and the environment
# gives no CXXFLAGS or LDFLAGS, with its flags (all its hardening, immediate binding too);
# otherwise CMake takes the environment's, or the build's own hardening where there are none.
# A tree of its own, since the flags differ from make's. The package loads the system's
# libtinfo rather than a copy linked in, so that ncurses' security updates reach it (Debian
# keeps one copy of a library); make's own build links it in for a faster start.
package:
	@if [ -z "$$CXXFLAGS$$LDFLAGS" ] && command -v dpkg-buildflags >/dev/null; then \
	  export DEB_BUILD_MAINT_OPTIONS="$${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"; \
	  set -- -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	         -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"; \
	fi; \
	cmake -S . -B $(PACKAGE_BUILD) $(TOOL_OPTIONS) -DHUEPATCH_STATIC_TINFO=OFF "$$@" $(CMAKE_FLAGS) \
		>/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
