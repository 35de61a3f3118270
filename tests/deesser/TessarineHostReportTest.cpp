/*
 * Runs the shared HostReports typed tests on the Tessarine processor.
 */
#include "TessarineAudioProcessor.h"

#include "HostReportTests.h"

INSTANTIATE_TYPED_TEST_SUITE_P (Tessarine, HostReports, TessarineAudioProcessor);
