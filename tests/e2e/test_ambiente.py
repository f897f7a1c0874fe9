"""The mascot on real desktops, each on a private Xvfb and a private session bus with a home of
its own, under the openbox window manager: LXQt's panel with its status-notifier area and
pcmanfm-qt's desktop window; Xfce's panel with its systray (status notifier items) and
xfdesktop's desktop window, both configured through xfconf. The same checks run on each; a
desktop whose programs are not installed is skipped."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from zelvik_e2e import Barramento, CasoE2E, config_com, esperar, pixel, sem_ferramenta

FUNDO = (0x40, 0x60, 0xA0)  # the desktop's colour
COBERTA = "#30C030"

PAINEL_LXQT = """panels=panel1

[panel1]
plugins=statusnotifier
position=Bottom
desktop=0
panelSize=40
iconSize=32
lineCount=1

[statusnotifier]
alignment=Left
type=statusnotifier
"""

DESKTOP_LXQT = """[Desktop]
BgColor=#4060a0
FgColor=#ffffff
Wallpaper=
WallpaperMode=none
HideItems=true
DesktopShortcuts=@Invalid()
"""

# xfconf channels: one panel along the bottom with only the systray plugin; a plain colour
# desktop without icons.
PAINEL_XFCE = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="40"/>
      <property name="icon-size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""

FUNDO_XFCE = """        <property name="workspace%d" type="empty">
          <property name="color-style" type="int" value="0"/>
          <property name="image-style" type="int" value="0"/>
          <property name="rgba1" type="array">
            <value type="double" value="%.6f"/>
            <value type="double" value="%.6f"/>
            <value type="double" value="%.6f"/>
            <value type="double" value="1.000000"/>
          </property>
        </property>
"""


def desktop_xfce():
    areas = "".join(FUNDO_XFCE % ((w,) + tuple(c / 255 for c in FUNDO)) for w in range(4))
    monitores = "".join('      <property name="%s" type="empty">\n%s      </property>\n'
                        % (m, areas) for m in ("monitorscreen", "monitor0"))
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="desktop-icons" type="empty">
    <property name="style" type="int" value="0"/>
  </property>
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
%s    </property>
  </property>
</channel>
""" % monitores)


def recorte_rgb(cap, x, y, w, h):
    return [pixel(cap, x + i, y + j) for j in range(h) for i in range(w)]


class Ambiente(CasoE2E):
    """A desktop's programs and the tools to look at them; each desktop a subclass with its
    own homes (preparar), panel (iniciar_painel) and desktop window (DESKTOP)."""
    LARGURA, ALTURA = 1280, 800
    PAINEL = 40  # the panel's height, along the bottom
    PROGRAMAS = ("openbox", "xmessage")
    ATIVACAO = True  # whether the private bus starts services itself

    def setUp(self):
        faltam = [p for p in self.PROGRAMAS if not shutil.which(p)]
        if faltam:
            raise sem_ferramenta("not installed: " + " ".join(faltam))
        super().setUp()
        self.addCleanup(self.tela.fechar)
        self.bus = Barramento(self.ATIVACAO)
        self.addCleanup(self.bus.fechar)
        self.casa = tempfile.mkdtemp(prefix="zelvik-casa-")
        self.addCleanup(shutil.rmtree, self.casa, True)
        cfg = os.path.join(self.casa, ".config")
        os.makedirs(cfg)
        self.preparar(cfg)
        runtime = os.path.join(self.casa, "run")
        os.makedirs(runtime, mode=0o700)
        self.amb = {
            "HOME": self.casa, "XDG_CONFIG_HOME": cfg,
            "XDG_DATA_HOME": os.path.join(self.casa, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.casa, ".cache"), "XDG_RUNTIME_DIR": runtime,
            "DBUS_SESSION_BUS_ADDRESS": self.bus.endereco,
        }
        self.env = dict(self.tela.env, **self.amb)
        self.env.pop("XDG_CONFIG_DIRS", None)
        self.env.pop("SESSION_MANAGER", None)
        self.procs = []
        self.addCleanup(self.parar_todos)
        self.iniciar("openbox")
        self.esperar(lambda: self.raiz("_NET_SUPPORTING_WM_CHECK").find("window id") >= 0,
                     limite=90, msg="openbox")
        self.iniciar_painel()
        self.esperar(lambda: self.no_barramento("org.kde.StatusNotifierWatcher"), limite=90,
                     msg="the panel's status-notifier watcher")
        self.esperar(lambda: str(self.ALTURA - self.PAINEL) in self.raiz("_NET_WORKAREA"),
                     limite=90, msg="the panel's strut")

    def preparar(self, cfg):
        raise NotImplementedError

    def iniciar_painel(self):
        raise NotImplementedError

    DESKTOP = ()  # the command that shows the desktop window

    def iniciar_desktop(self):
        """Starts the desktop window; its top-level once it shows the desktop's colour. A desktop
        program that shows no window in time (pcmanfm-qt waiting on a service that was slow to
        come) is killed and started again, and what it printed goes to stderr."""
        for vez, limite in enumerate((20, 40, 90)):
            log = os.path.join(self.casa, "desktop-%d.log" % vez)
            with open(log, "w") as f:
                proc = self.iniciar(*self.DESKTOP, saida=f)
            d = esperar(self.desktop, limite, 0.2)
            if d:
                break
            self._sinal(proc, signal.SIGKILL)
            proc.wait(30)  # its bus name goes with it, so the next one is the primary instance
            with open(log, errors="replace") as f:
                saida = f.read()[-1500:]
            print("%s showed no desktop window (%s); its output: %s" % (
                self.DESKTOP[0], "exit %s" % proc.poll() if proc.poll() is not None
                else "still running", saida), file=sys.stderr)
        else:
            self.fail("timed out waiting for the desktop window")
        self.esperar(lambda: pixel(self.tela.captura(), 5, 5) == FUNDO, limite=90,
                     msg="the desktop's colour")
        return d

    def menus_da_bandeja(self, p):
        """Ids of the visible windows the tray menu may be one of (the program's by default)."""
        return p.janelas()

    def conferir_lugar_do_menu(self, mx, my, mw, mh, cx, cy):
        """The tray menu at the click (cx, cy): its left edge there, its top there or, when it
        does not fit below the point, its bottom there or on the panel's edge (Qt keeps menus
        in the work area)."""
        geo = (mx, my, mw, mh, cx, cy)
        self.assertLessEqual(abs(mx - cx), 2, geo)
        self.assertTrue(abs(my - cy) <= 2 or abs(my + mh - cy) <= 2
                        or my + mh == self.ALTURA - self.PAINEL, geo)

    # ---- the desktop programs ----
    def iniciar(self, *comando, saida=subprocess.DEVNULL):
        # Each in a process group of its own, so whatever it starts ends with it.
        p = subprocess.Popen(list(comando), env=self.env, cwd=self.casa,
                             stdout=saida, stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(p)
        return p

    def parar_todos(self):
        for p in reversed(self.procs):
            self._sinal(p, signal.SIGTERM)
        fim = time.time() + 5
        for p in self.procs:
            try:
                p.wait(max(0.1, fim - time.time()))
            except subprocess.TimeoutExpired:
                pass
            self._sinal(p, signal.SIGKILL)
            p.wait()

    @staticmethod
    def _sinal(p, sinal):
        try:
            os.killpg(p.pid, sinal)
        except (ProcessLookupError, PermissionError):
            pass

    def raiz(self, prop):
        r = subprocess.run(["xprop", "-root", prop], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=30)
        return r.stdout.decode()

    def no_barramento(self, nome):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=30)
        return ('"%s"' % nome) in r.stdout.decode()

    def desktop(self):
        """The desktop window's top-level (the child of the root that holds it), or None."""
        for c in self.clientes():
            r = subprocess.run(["xprop", "-id", c, "_NET_WM_WINDOW_TYPE"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
            if "_NET_WM_WINDOW_TYPE_DESKTOP" in r.stdout.decode():
                return self.topo_de(int(c, 16))
        return None

    def clientes(self):
        s = self.raiz("_NET_CLIENT_LIST_STACKING")
        return [w.strip() for w in s.split("#", 1)[1].split(",")] if "#" in s else []

    # ---- stacking, read from the root's children ----
    def pilha(self):
        """Children of the root, bottom to top (xwininfo lists the top one first)."""
        out = self.tela.x(["xwininfo", "-root", "-children"])
        ids = [int(l.split()[0], 16) for l in out.splitlines() if l.strip().startswith("0x")]
        return list(reversed(ids))

    def topo_de(self, w):
        raiz = int(self.tela.x(["xwininfo", "-root"]).split("Window id:")[1].split()[0], 16)
        for _ in range(10):
            out = self.tela.x(["xwininfo", "-children", "-id", str(w)])
            pai = int(out.split("Parent window id:")[1].split()[0], 16)
            if pai == raiz:
                return w
            w = pai
        return None

    def geometria_de(self, w):
        info = self.tela.x(["xwininfo", "-id", str(w)])
        campos = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
        return (int(campos["Absolute upper-left X"]), int(campos["Absolute upper-left Y"]),
                int(campos["Width"]), int(campos["Height"]))

    def acima(self, a, b):
        p = self.pilha()
        return a in p and b in p and p.index(a) > p.index(b)

    def cobrir(self, x, y, w, h, titulo="cobertor"):
        """An ordinary application window over (x, y, w, h): its top-level, once mapped."""
        self.iniciar("xmessage", "-title", titulo, "-bg", COBERTA, "-geometry",
                     "%dx%d+%d+%d" % (w, h, x, y), " ")

        def achar():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % titulo],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ids = r.stdout.split()
            return (int(ids[0]), self.topo_de(int(ids[0]))) if ids else None
        return self.esperar(achar, limite=90, msg="the application window")

    # ---- the mascot ----
    def mascote(self, **config):
        p = self.programa(config=config_com(movimento="parado", **config), ambiente=self.amb)
        p.iniciar()
        return p

    def pontos_da_figura(self, p):
        """The mascot's rectangle and its pixels that are not the desktop's colour."""
        x, y, w, h = p.geometria()
        cap = self.tela.captura()
        pts = {(i, j): pixel(cap, x + i, y + j) for j in range(h) for i in range(w)
               if pixel(cap, x + i, y + j) != FUNDO}
        return (x, y, w, h), pts

    def figura_intacta(self, ret, pts):
        x, y, _, _ = ret
        cap = self.tela.captura()
        return all(pixel(cap, x + i, y + j) == c for (i, j), c in pts.items())

    def abrir_menu(self, p, px, py, base, botao=3):
        p.xdo("mousemove", px, py)
        time.sleep(0.1)
        p.xdo("click", botao)
        return self.esperar(lambda: p.janelas() - base, limite=30, msg="the menu")



class Conferencias:
    """The checks, the same on every desktop."""

    def test_above_stays_above_other_windows_raised_over_it(self):
        self.iniciar_desktop()
        p = self.mascote(camada="frente", bandeja="nao")
        time.sleep(1.0)
        ret, pts = self.pontos_da_figura(p)
        x, y, w, h = ret
        self.assertGreater(len(pts), w * h // 5, "the picture shows")
        cliente, quadro = self.cobrir(max(0, x - 60), max(0, y - 60), w + 120, h + 40)
        # Mapped and focused by openbox, over the mascot: raised again.
        self.esperar(lambda: self.acima(p.janela_id, quadro), msg="above the new window")
        self.esperar(lambda: self.figura_intacta(ret, pts), msg="the picture over the window")
        for _ in range(2):
            p.xdo("windowraise", quadro)
            self.esperar(lambda: self.acima(p.janela_id, quadro), msg="above after windowraise")
            p.xdo("windowactivate", "--sync", cliente)
            self.esperar(lambda: self.acima(p.janela_id, quadro), msg="above after activate")
        self.esperar(lambda: self.figura_intacta(ret, pts), msg="the picture over the window")

    def test_behind_stays_above_the_desktop_visible_and_clickable(self):
        desktop = self.iniciar_desktop()
        p = self.mascote(camada="atras", bandeja="nao")
        self.esperar(lambda: self.acima(p.janela_id, desktop), msg="above the desktop window")
        time.sleep(1.5)  # a run of the keep-behind timer
        self.assertTrue(self.acima(p.janela_id, desktop))
        ret, pts = self.pontos_da_figura(p)
        x, y, w, h = ret
        self.assertGreater(len(pts), w * h // 5, "the picture shows on the desktop")
        # Behind an application window, all the same.
        cliente, quadro = self.cobrir(x + w // 2, max(0, y - 50), w, 100)
        time.sleep(1.5)
        self.assertTrue(self.acima(quadro, p.janela_id))
        self.assertTrue(self.acima(p.janela_id, desktop))
        # Its clicks are its own: a right click on the picture opens its menu, not the
        # desktop's; Display > Above all windows.
        base = p.janelas()
        i, j = min((k for k in pts if k[0] < w // 2), key=lambda k: abs(k[1] - h // 2))
        self.abrir_menu(p, x + i, y + j, base)
        time.sleep(0.2)
        p.teclas(*(["Down"] * 7), "Right")
        self.esperar(lambda: len(p.janelas() - base) >= 2, msg="the submenu")
        time.sleep(0.1)
        p.teclas("Return")
        self.esperar(lambda: p.valor("camada") == "frente", msg="frente written")
        self.esperar(lambda: self.acima(p.janela_id, quadro), msg="now above the window")

    def test_behind_goes_above_a_desktop_window_that_comes_later(self):
        p = self.mascote(camada="atras", bandeja="nao")
        time.sleep(1.0)
        desktop = self.iniciar_desktop()
        self.esperar(lambda: self.acima(p.janela_id, desktop), limite=30,
                     msg="above the desktop window that came later")
        ret, pts = self.pontos_da_figura(p)
        self.assertGreater(len(pts), ret[2] * ret[3] // 5, "the picture shows on the desktop")

    def test_tray_icon_in_the_panel_left_click_opens_its_menu(self):
        self.iniciar_desktop()
        antes = self.tela.captura()
        p = self.mascote(bandeja="sim")
        faixa = (0, self.ALTURA - self.PAINEL, self.LARGURA, self.PAINEL)

        def icone():
            cap = self.tela.captura()
            x0, y0, w0, h0 = faixa
            dif = [(i, j) for j in range(y0, y0 + h0) for i in range(x0, x0 + w0, 2)
                   if pixel(cap, i, j) != pixel(antes, i, j)]
            if len(dif) < 20:
                return None
            xs, ys = [d[0] for d in dif], [d[1] for d in dif]
            return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
        cx, cy = self.esperar(icone, limite=90, msg="the icon in the panel")
        time.sleep(0.5)
        base = self.menus_da_bandeja(p)
        p.xdo("mousemove", cx, cy)
        time.sleep(0.1)
        p.xdo("click", 1)
        novas = self.esperar(lambda: self.menus_da_bandeja(p) - base, limite=30,
                             msg="the tray menu")
        time.sleep(0.2)
        geos = [self.geometria_de(int(w)) for w in novas]
        mx, my, mw, mh = max(geos, key=lambda g: g[2] * g[3])
        self.conferir_lugar_do_menu(mx, my, mw, mh, cx, cy)
        # Movement > Vertical: the entry acts.
        p.teclas("Down", "Right")
        self.esperar(lambda: len(self.menus_da_bandeja(p) - base) >= 2, msg="the submenu")
        time.sleep(0.1)
        p.teclas("Down", "Return")
        self.esperar(lambda: p.valor("movimento") == "vertical", msg="vertical written")


class LXQt(Conferencias, Ambiente):
    PROGRAMAS = Ambiente.PROGRAMAS + ("lxqt-panel", "pcmanfm-qt")
    # Nothing started by the bus: pcmanfm-qt asks the desktop portal and the LXQt session with
    # blocking calls, and waiting on the portal being started by the bus held it up for minutes.
    ATIVACAO = False

    def preparar(self, cfg):
        os.makedirs(os.path.join(cfg, "lxqt"))
        os.makedirs(os.path.join(cfg, "pcmanfm-qt", "default"))
        with open(os.path.join(cfg, "lxqt", "panel.conf"), "w") as f:
            f.write(PAINEL_LXQT)
        with open(os.path.join(cfg, "pcmanfm-qt", "default", "settings.conf"), "w") as f:
            f.write(DESKTOP_LXQT)

    def iniciar_painel(self):
        self.iniciar("lxqt-panel")

    DESKTOP = ("pcmanfm-qt", "--desktop")


XFCONFD = (glob.glob("/usr/lib/*/xfce4/xfconf/xfconfd") + ["xfconfd"])[0]


class Xfce(Conferencias, Ambiente):
    PROGRAMAS = Ambiente.PROGRAMAS + ("xfce4-panel", "xfdesktop", XFCONFD)
    PAINEL = 41  # size 40 and its border
    ATIVACAO = False  # xfconfd started here, nothing else (Thunar, dconf, at-spi) by the bus

    def preparar(self, cfg):
        canais = os.path.join(cfg, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(canais)
        with open(os.path.join(canais, "xfce4-panel.xml"), "w") as f:
            f.write(PAINEL_XFCE)
        with open(os.path.join(canais, "xfce4-desktop.xml"), "w") as f:
            f.write(desktop_xfce())

    def iniciar_painel(self):
        self.env.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1", GTK_A11Y="none",
                        GIO_USE_VFS="local", XDG_CURRENT_DESKTOP="XFCE")
        self.iniciar(XFCONFD)
        self.esperar(lambda: self.no_barramento("org.xfce.Xfconf"), limite=90, msg="xfconfd")
        self.iniciar("xfce4-panel", "--disable-wm-check")

    DESKTOP = ("xfdesktop", "--disable-wm-check")

    # The item says ItemIsMenu, so the panel shows the program's menu itself (read over
    # DBusMenu, drawn by the systray plugin's process) instead of calling Activate.
    def menus_da_bandeja(self, p):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class",
                            "^(wrapper-2.0|xfce4-panel)$"], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        ids = set()
        for w in r.stdout.split():
            try:
                if self.geometria_de(int(w))[1] < self.ALTURA - self.PAINEL:  # not the panel
                    ids.add(w)
            except subprocess.CalledProcessError:  # gone meanwhile
                pass
        return ids

    def conferir_lugar_do_menu(self, mx, my, mw, mh, cx, cy):
        """GTK puts the menu against the icon's button: over the click's column, its bottom
        on the panel's edge."""
        geo = (mx, my, mw, mh, cx, cy)
        self.assertTrue(mx <= cx < mx + mw, geo)
        self.assertEqual(my + mh, self.ALTURA - self.PAINEL, geo)


if __name__ == "__main__":
    unittest.main()
