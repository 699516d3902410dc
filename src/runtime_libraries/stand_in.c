/* Stand-in for a run-time library that is not available on this system. It
 * exports one symbol so that it is a well-formed library; programs built by
 * zoq do not call it. */
int zoq_stand_in_library(void) { return 0; }
