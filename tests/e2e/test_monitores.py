"""Two side-by-side monitors of different heights: 1920x1080 at (0, 0) and 1280x720 at (1920, 0),
with a 40 px panel at the bottom of the tall one published as its own work area
(_GTK_WORKAREAS_D0). Run on an Xorg server prepared by tests/gui/xorg_dois_monitores.sh."""

import time
import unittest

from zelvik_e2e import CasoE2E, config_com, observar, observar_ate


CURTO_X = 1920  # where the short monitor begins
PISO_ALTO, PISO_CURTO = 1040, 720


def piso(x):
    return PISO_CURTO if x >= CURTO_X else PISO_ALTO


class AreasDosDois(CasoE2E):
    """The two monitors' work areas published on the root for each case (no cases of its own)."""

    def setUp(self):
        super().setUp()
        self.tela.x(["xprop", "-root", "-f", "_GTK_WORKAREAS_D0", "32c", "-set",
                     "_GTK_WORKAREAS_D0", "0, 0, 1920, 1040, 1920, 0, 1280, 720"])
        self.tela.x(["xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set",
                     "_NET_CURRENT_DESKTOP", "0"])

    def tearDown(self):
        try:
            self.tela.x(["xprop", "-root", "-remove", "_GTK_WORKAREAS_D0"])
        finally:
            super().tearDown()


class DoisMonitores(AreasDosDois):

    def test_floor_follows_the_monitor_under_the_top_left_corner(self):
        p = self.programa(config=config_com(velocidade="12.0"))
        p.iniciar()
        x, y, w, h = p.geometria()
        self.assertEqual(h, 192)  # 18.5 % of 1040: the work area under the virtual centre
        ev = [e for e in observar(self.tela, p.janela_id, 14.0) if e[0] == "c"]
        self.assertGreater(len(ev), 200)
        # Every frame stands on the floor of the monitor under its corner, the frame that
        # crosses included: never in the strip below the short monitor, never on the panel.
        pisos = {}
        for e in ev:
            pisos.setdefault(e[2] >= CURTO_X, set()).add(e[3] + e[5])
        self.assertEqual(pisos, {False: {PISO_ALTO}, True: {PISO_CURTO}})
        self.assertGreaterEqual(min(e[2] for e in ev), 0)
        self.assertLessEqual(max(e[2] for e in ev), 3200 - w)

    def test_start_on_the_floor_of_the_monitor_under_it(self):
        # x is drawn across both monitors; six starts land on each with good odds.
        for _ in range(6):
            p = self.programa(config=config_com(movimento="parado"))
            p.iniciar()
            x, y, w, h = p.geometria()
            self.assertEqual(y + h, piso(x), (x, y, w, h))
            p.matar()

    def test_panel_work_area_change_is_followed(self):
        p = self.programa(config=config_com(velocidade="12.0"))
        p.iniciar()
        self.tela.x(["xprop", "-root", "-f", "_GTK_WORKAREAS_D0", "32c", "-set",
                     "_GTK_WORKAREAS_D0", "0, 0, 1920, 1000, 1920, 0, 1280, 690"])
        # The change is seen once the mascot stands on one of the new floors.
        self.esperar(lambda: sum(p.geometria()[1::2]) in (1000, 690), limite=30.0,
                     msg="the new work areas followed")
        # A walk from the far edge of one monitor onto the other takes up to about 10 s at this
        # speed; watch until both monitors were walked on, within a bound.
        pisos = {}
        fim = time.time() + 40.0
        while time.time() < fim and len(pisos) < 2:
            for e in observar(self.tela, p.janela_id, 4.0):
                if e[0] == "c":
                    pisos.setdefault(e[2] >= CURTO_X, set()).add(e[3] + e[5])
        self.assertEqual(pisos, {False: {1000}, True: {690}})

    def test_lock_read_from_the_file_keeps_it_inside(self):
        p = self.programa(config=config_com(movimento="aleatorio", velocidade="12.0",
                                            monitor="preso", monitor_id=" 1920, 0 ,3200,720"))
        p.iniciar()
        ev, _ = observar_ate(self.tela, p.janela_id,
                             lambda ev: sum(e[0] == "c" for e in ev) > 100)
        ev = [e for e in ev if e[0] == "c"]
        self.assertGreater(len(ev), 100)
        for e in ev:
            _, _, x, y, w, h = e
            self.assertGreaterEqual(x, 1920)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + w, 3200)
            self.assertLessEqual(y + h, 720)

    def test_locking_takes_the_monitor_under_the_centre(self):
        # Start on the left monitor, where the pointer surely reaches it.
        p = self.programa(config=config_com(movimento="parado", monitor="preso",
                                            monitor_id="0,0,1920,1040"))
        p.iniciar()
        # Drag the mascot so that its centre is on the right monitor.
        x, y, w, h = p.geometria()
        p.arrastar_para(2400, 300)
        time.sleep(0.2)
        p.escolher((6, "Right"), (1, "Return"))  # Monitor > Lock to this monitor
        self.esperar(lambda: p.valor("monitor_id") == "1920,0,3200,720", msg="right monitor")
        self.assertEqual(p.valor("monitor"), "preso")


if __name__ == "__main__":
    unittest.main()
