#pragma once

// Hands the window system every request that Qt has queued for it so far.
//
// On X11, Qt 6.4 writes a change of window opacity only into the connection's
// output buffer; the X server sees it when the connection is next flushed for
// some other reason (an X event coming in, the event loop being woken from
// another thread, a repaint). A fade changes nothing but the opacity, so each
// step pushes itself out instead of waiting for whatever comes next. Elsewhere
// this does nothing. It never processes events and never waits for the server.
void FlushWindowSystemRequests();
