/*
 * Defines the build's version ID, release name and manager-password rule, chosen by whether
 * PAYTERM_RELEASE_2_1_1 is defined.
 */
#include "core/version.h"

#ifdef PAYTERM_RELEASE_2_1_1
const char appVersionId[] = "G3000202206291001";
const char appReleaseName[] = "2.1.1";
const bool appManagerPassFromSerialAndDay = true;
#else
const char appVersionId[] = "G3QMR202206291002";
const char appReleaseName[] = "2.1.9";
const bool appManagerPassFromSerialAndDay = false;
#endif
