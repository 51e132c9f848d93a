// The host makes the engine's caret steady (its own blink would redraw the page for as long as the
// editor has focus) and tells the page how to blink it: for `timeoutMs` after the last input,
// then steady, as the desktop's text fields do. Without the host's word the page leaves the
// caret to the engine.
export interface CaretBlink {
  halfPeriodMs: number;
  timeoutMs: number;
}

export function caretBlinker(win: Window & typeof globalThis, target: HTMLElement, blink: CaretBlink | undefined) {
  let tick: ReturnType<typeof setInterval> | null = null;
  let until = 0;
  const enabled = !!blink && blink.halfPeriodMs > 0 && blink.timeoutMs > 0;

  function stop() {
    if (tick != null) {
      win.clearInterval(tick);
      tick = null;
    }
    target.classList.remove("caret-off");
  }

  // Shows the caret at once and blinks it again from now.
  function restart() {
    if (!enabled) return;
    target.classList.remove("caret-off");
    until = Date.now() + blink!.timeoutMs;
    if (tick != null) win.clearInterval(tick);
    tick = win.setInterval(() => {
      if (Date.now() >= until) stop();
      else target.classList.toggle("caret-off");
    }, blink!.halfPeriodMs);
  }

  return {
    restart,
    stop,
    get blinking() {
      return tick != null;
    },
  };
}
