/*
 * Runs the shared HostReports tests on the Quorrenfeld processor.
 */
#include "QuorrenfeldAudioProcessor.h"

#include "HostReportTests.h"

INSTANTIATE_TYPED_TEST_SUITE_P (Quorrenfeld, HostReports, QuorrenfeldAudioProcessor);
