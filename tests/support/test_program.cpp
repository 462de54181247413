// The shared library the tests link in place of the program's static
// libraries; it holds no code of its own.
