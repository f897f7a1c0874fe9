"""A plain GTK window for the compositor tests: one solid colour, placed by the compositor, that
prints "ready" once it is drawn and one line "press <button> <x> <y>" per button press.

    janela_gtk.py TITLE RRGGBB [maximized|WIDTHxHEIGHT] [popup]

popup: an unmanaged (override-redirect) window at 0,0.

Run with GDK_BACKEND=wayland it is a native Wayland window; with x11, an X window."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    titulo, cor = sys.argv[1], sys.argv[2]
    tamanho = sys.argv[3] if len(sys.argv) > 3 else "400x300"
    # The colour through CSS: drawing by hand would need the cairo bindings too.
    css = Gtk.CssProvider()
    css.load_from_data(b"* { background-color: #%s; background-image: none; }" % cor.encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    popup = len(sys.argv) > 4 and sys.argv[4] == "popup"
    tipo = Gtk.WindowType.POPUP if popup else Gtk.WindowType.TOPLEVEL
    janela = Gtk.Window(title=titulo, type=tipo)
    janela.set_decorated(False)
    area = Gtk.EventBox()
    area.set_visible_window(True)
    janela.add(area)
    avisado = [False]

    def pintado(_relogio):
        if not avisado[0]:
            avisado[0] = True
            # After the first frame has reached the compositor.
            GLib.timeout_add(100, lambda: print("ready", flush=True) and False)

    def pressionado(_w, ev):
        print("press %d %d %d" % (ev.button, int(ev.x_root), int(ev.y_root)), flush=True)
        return True

    area.connect("button-press-event", pressionado)
    janela.connect("destroy", Gtk.main_quit)
    if tamanho == "maximized":
        janela.maximize()
    else:
        w, h = (int(v) for v in tamanho.split("x"))
        janela.set_default_size(w, h)
        if popup:
            janela.move(0, 0)
    janela.show_all()
    if Gdk.Display.get_default().__gtype__.name == "GdkX11Display":
        # An X window that the window manager maps under others may never see its frame clock
        # tick (GTK waits for the compositor's frame-drawn message): mapped is enough.
        janela.connect("map-event", lambda _w, _ev: pintado(None) and False)
    else:
        janela.get_frame_clock().connect("after-paint", pintado)
    Gtk.main()


if __name__ == "__main__":
    main()
