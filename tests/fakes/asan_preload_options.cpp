// SPDX-License-Identifier: MIT
// Linked into the test binaries that run with the parport stand-in preloaded:
// under AddressSanitizer the stand-in comes ahead of the sanitizer's runtime,
// which would otherwise refuse to start.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }
