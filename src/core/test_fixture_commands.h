// A small link builder for the transcript tests of the component commands, registered only
// when the environment variable SKEINORA_TEST_FIXTURES is set (never in normal runs).
#pragma once

void register_test_fixture_commands();
