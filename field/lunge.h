// The left paddle's lunge (a short jab to the right and back). These values
// live for the whole program run, across serves and matches.
#pragma once

// Seconds into the outward half; -1 while that half is idle.
extern float lungeOutTime;
// Seconds into the return half; -1 while that half is idle.
extern float lungeBackTime;
// A lunge is in progress; a new one can be armed only while this is false.
extern bool lungeArmed;
