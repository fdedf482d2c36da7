// A shared library that loads fine but is no effect library: it lacks the
// entry point the host looks for.
extern "C" __attribute__((visibility("default"))) int SonquetTestUnrelatedExport() { return 0; }
