// The shared library is made of the module libraries alone.
