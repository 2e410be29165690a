// Defines one global int, zero at program start, with external linkage.
int kvr_app_placeholder = 0;
