"""Two side-by-side monitors of different heights: 1920x1080 at (0, 0) and 1600x900 at (1920, 0).
Run on an Xorg server prepared by tests/gui/xorg_dois_monitores.sh."""

import time
import unittest

from zelvik_e2e import CasoE2E, config_com, observar


class DoisMonitores(CasoE2E):
    def test_floor_follows_the_monitor_under_the_top_left_corner(self):
        p = self.programa(config=config_com(velocidade="12.0"))
        p.iniciar()
        _, _, w, h = p.geometria()
        self.assertEqual(h, 199)  # 18.5 % of 1080: the monitor nearest the virtual centre
        ev = [e for e in observar(self.tela, p.janela_id, 14.0) if e[0] == "c"]
        # Each frame takes its floor from where the corner stood when the frame began.
        pisos = {}
        for antes, agora in zip(ev, ev[1:]):
            pisos.setdefault(antes[2] >= 1920, set()).add(agora[3] + agora[5])
        self.assertEqual(pisos, {False: {1080}, True: {900}})
        self.assertGreaterEqual(min(e[2] for e in ev), 0)
        self.assertLessEqual(max(e[2] for e in ev), 3520 - w)

    def test_lock_read_from_the_file_keeps_it_inside(self):
        p = self.programa(config=config_com(movimento="aleatorio", velocidade="12.0",
                                            monitor="preso", monitor_id=" 1920, 0 ,3520,900"))
        p.iniciar()
        ev = [e for e in observar(self.tela, p.janela_id, 6.0) if e[0] == "c"]
        self.assertGreater(len(ev), 100)
        for e in ev:
            _, _, x, y, w, h = e
            self.assertGreaterEqual(x, 1920)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + w, 3520)
            self.assertLessEqual(y + h, 900)

    def test_locking_takes_the_monitor_under_the_centre(self):
        # Start on the left monitor, where the pointer surely reaches it.
        p = self.programa(config=config_com(movimento="parado", monitor="preso",
                                            monitor_id="0,0,1920,1080"))
        p.iniciar()
        # Drag the mascot so that its centre is on the right monitor.
        x, y, w, h = p.geometria()
        de = p.ponto_opaco()
        p.xdo("mousemove", *de)
        p.xdo("mousedown", 1)
        for k in range(1, 11):
            p.xdo("mousemove", de[0] + (2400 - de[0]) * k // 10, de[1] + (300 - de[1]) * k // 10)
            time.sleep(0.02)
        p.xdo("mouseup", 1)
        time.sleep(0.2)
        p.escolher((6, "Right"), (1, "Return"))  # Monitor > Lock to this monitor
        self.esperar(lambda: p.valor("monitor_id") == "1920,0,3520,900", msg="right monitor")
        self.assertEqual(p.valor("monitor"), "preso")


if __name__ == "__main__":
    unittest.main()
