// The shared library has no work to do when it is loaded or unloaded.
