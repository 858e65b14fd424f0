# The two commands of the README. Each does its own set-up on a new Debian 12 machine.
.PHONY: run test build setup bench clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh

test:
	@scripts/test.sh

run:
	@scripts/run.sh

# The benchmarks use the normal build only.
bench: setup
	@scripts/build.sh normal
	@scripts/bench.sh

clean:
	rm -rf build
