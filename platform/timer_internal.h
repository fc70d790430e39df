// Inside the layer: the simulated clock that offline rendering drives the timers by, and the
// scheduling that threads keeping real time ask for.
#pragma once

namespace vell::timer {

// While the simulated clock runs, periodic timers set from then on get no thread of their
// own: AdvanceSimulatedClock calls each one whose period has come round, on the caller's
// thread, as often as its own thread would have. Timers already running are left alone.
void BeginSimulatedClock();
// Forgets the simulated timers still set; their callbacks are not called again.
void EndSimulatedClock();
// One millisecond of the simulated clock.
void AdvanceSimulatedClock();

// The calling thread, one that keeps real time (a timer's, a live output's): real-time
// scheduling when the process may have it, else it runs as it is.
void RaiseToRealTimePriority();

}  // namespace vell::timer
