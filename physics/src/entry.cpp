// The shared library has no work to do when it is loaded or unloaded; everything is set up by
// Initialize and the init operation.
