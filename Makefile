# Front door: make, make run, make test. CMake does the real work.
BUILD    ?= build
ASAN     ?= build-asan
FUZZDIR  ?= build-fuzz
JOBS     ?= $(shell nproc)
FUZZTIME ?= 60
# Every sanitizer report fails the run that made it.
SAN_ASAN  := detect_leaks=1:halt_on_error=1
SAN_UBSAN := halt_on_error=1:print_stacktrace=1
# WERROR=ON makes every warning an error (CI builds so).
WERROR   ?= OFF
# A build folder is configured anew when it is missing or its WERROR differs.
stale     = ! grep -qs "^TDMS_WERROR:BOOL=$(WERROR)$$" $(1)/CMakeCache.txt
GEN      := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PREFIX   ?= /usr/local
DESTDIR  ?=
# Turns a cached option of a configured build folder on: $(call turn_on,DIR,NAME)
turn_on   = grep -qs "^$(2):BOOL=ON$$" $(1)/CMakeCache.txt || cmake -S . -B $(1) -D$(2)=ON >/dev/null

.PHONY: all deps configure run test asan-test fuzz bench soak install clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure-deps

configure: deps
	@if $(call stale,$(BUILD)); then cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTDMS_WERROR=$(WERROR); fi

run: all
	$(BUILD)/bin/menumaker $(ARGS)

# The tests need GoogleTest, tmux and man; make test turns them on.
test: configure
	@scripts/ensure-deps --test
	@$(call turn_on,$(BUILD),TDMS_TESTS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UBSan.
asan-test: deps
	@scripts/ensure-deps --test
	@if $(call stale,$(ASAN)); then cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTDMS_SANITIZE=ON -DTDMS_TESTS=ON -DTDMS_BENCH=OFF -DTDMS_WERROR=$(WERROR); fi
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=$(SAN_ASAN) UBSAN_OPTIONS=$(SAN_UBSAN) ctest --output-on-failure -j $(JOBS)

# libFuzzer over the library reader, bounded by FUZZTIME seconds per target.
fuzz:
	@scripts/ensure-deps --fuzz
	@if $(call stale,$(FUZZDIR)); then CXX=clang++ cmake -S . -B $(FUZZDIR) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTDMS_FUZZ=ON -DTDMS_WERROR=$(WERROR); fi
	cmake --build $(FUZZDIR) -j $(JOBS)
	@ASAN_OPTIONS=$(SAN_ASAN) UBSAN_OPTIONS=$(SAN_UBSAN) scripts/run-fuzzers $(FUZZDIR)/fuzz $(FUZZTIME)

# The whole maker under a seeded random stream of keys, clicks and faults.
# SOAKKEYS and SOAKSEED choose the run; the seed is printed either way.
SOAKKEYS ?= 1000000
SOAKSEED ?= $(shell date +%s)
soak: configure
	@scripts/ensure-deps --test
	@$(call turn_on,$(BUILD),TDMS_TESTS)
	cmake --build $(BUILD) -j $(JOBS) --target soak
	$(BUILD)/tests/soak --keys $(SOAKKEYS) --seed $(SOAKSEED)

bench: configure
	@scripts/ensure-deps --bench
	@$(call turn_on,$(BUILD),TDMS_BENCH)
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The programs, libtdms.a, its public headers, CMake and pkg-config files and the
# manual pages under $(DESTDIR)$(PREFIX).
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZDIR)
