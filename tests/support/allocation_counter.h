#pragma once
// Counts heap allocations made through operator new while counting is on.

namespace platform::testing {

void StartCountingAllocations();
// Stops and returns how many allocations were made since the start.
long StopCountingAllocations();

}  // namespace platform::testing
