#!/usr/bin/env bash
# Configures and builds build/, the one build tree that ./run and bash .ci/run share:
# RelWithDebInfo with warnings as errors. Both configure it alike, so whichever runs second
# compiles only what the first did not build, and every program the README names lies under
# build/ whichever ran.
#   scripts/build-tree.sh [TARGET...]   builds the targets named, or everything
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (by default Ninja's own choice).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIM_WERROR=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build "${targets[@]}"
