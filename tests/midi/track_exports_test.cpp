// The sequencer binds the track operations by name, in either case, when it loads the library.
#include "tests/midi/exports_fixture.h"

TEST(TrackExports, EveryTrackOperationIsBoundByNameInEitherCase) {
    ExpectBoundInBothCases(kTrackOperations);
}
