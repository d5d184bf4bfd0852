#!/usr/bin/env bash
# Compiles or links one fuzz target with clang, libFuzzer and the sanitizers. CMake hands over the
# command line it made for its own compiler (with ccache before it, when it uses one); that
# compiler gives way to the clang++ named first. Usage: clang_fuzz.sh CLANG++ compile|link COMMAND...
set -euo pipefail
clang=$1 mode=$2
shift 2
launcher=()
while [ $# -gt 0 ] && [ "$(basename "$1")" = ccache ]; do
  launcher=("$1")
  shift
done
shift  # the compiler CMake chose
if [ "$mode" = compile ]; then
  flags=(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
else
  flags=(-fsanitize=fuzzer,address,undefined)
fi
exec "${launcher[@]}" "$clang" "${flags[@]}" "$@"
