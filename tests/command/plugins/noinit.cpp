// A library for the tests without the init entry point of a named plug-in.
extern "C" int something_else() { return 1; }
