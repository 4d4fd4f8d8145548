#pragma once

// Results the host reports back to the game. The host must call them on the main thread.

// The player confirmed the data reset in the host's alert.
void callbackAlertResult();
// The rewarded video was watched to its end.
void callbackMovieResult();
// The rewarded video could not be shown.
void callbackMovieFailed();
// The host's share sheet reports that the share was posted.
void callbackPostedSocial();
// The host's view of the network: reachable or not.
void networkResult(bool reachable);
