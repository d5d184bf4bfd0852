#!/usr/bin/env bash
# Runs a graphics test on an Xvfb screen of its own (xvfb-run picks a free display), so that
# the tests run side by side; listing the cases of a test program needs no screen. Mesa's
# software renderer draws with two threads, the two processors CTest keeps for each test.
# usage: on_own_display.sh WIDTHxHEIGHTxDEPTH PROGRAM [ARGUMENTS...]
screen=$1
shift
for word in "$@"; do
  [ "$word" = --gtest_list_tests ] && exec "$@"
done
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
exec xvfb-run -a -s "-screen 0 $screen" "$@"
