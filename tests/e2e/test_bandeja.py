"""The tray icon of the real program, seen by a stand-in panel on a private session bus."""

import os
import time
import unittest

from zelvik_e2e import Barramento, CasoE2E, config_com, hospedeiro

ARVORE_EN = [
    "Movement >", "  (*) Horizontal", "  ( ) Vertical", "  ( ) Random", "  ( ) Still",
    "Size >", "  Larger", "  Smaller", "  ---", "  Default size",
    "Speed >", "  Faster", "  Slower", "  ---", "  Default speed",
    "Images >", "  Switch interval >", "    ( ) Do not switch", "    ( ) 0.5 min",
    "    ( ) 1 min", "    (*) 3 min", "    ( ) 5 min", "    ( ) 10 min", "    ( ) 30 min",
    "    ---", "    Animation (frames) >", "      ( ) 24 FPS", "      ( ) 15 FPS",
    "      ( ) 12 FPS", "      ( ) 8 FPS", "      ( ) 5 FPS", "      ( ) 2 FPS",
    "  Order >", "    (*) Sequential", "    ( ) Random", "  ---", "  Previous image",
    "  Next image", "  Choose image >", "    Zelvik 1", "    Zelvik 2", "  ---",
    "  Reload folder",
    "[ ] Flip when turning",
    "Monitor >", "  (*) All monitors", "  ( ) Lock to this monitor",
    "Display >", "  (*) Above all windows", "  ( ) Behind all windows",
    "Language >", "  ( ) Portugues", "  (*) English", "  ( ) Espanol", "  ( ) Francais",
    "  ( ) Italiano",
    "---", "Pause / Resume", "About", "---", "Exit",
]


class Bandeja(CasoE2E):
    def setUp(self):
        super().setUp()
        self.bus = Barramento()

    def tearDown(self):
        super().tearDown()
        self.bus.fechar()

    def com_bus(self, **kw):
        amb = kw.pop("ambiente", {})
        amb["DBUS_SESSION_BUS_ADDRESS"] = self.bus.endereco
        return self.programa(ambiente=amb, **kw)

    def test_registers_with_the_whole_menu_and_acts_on_the_ui(self):
        p = self.com_bus(config=config_com(movimento="parado"))
        p.iniciar()
        rc, linhas = hospedeiro(self.bus, "wait", "props", "layout")
        self.assertEqual(rc, 0, linhas)
        props = dict(l.split("=", 1) for l in linhas if "=" in l)
        self.assertEqual(props.get("Id"), "Zelvik")
        self.assertEqual(props.get("Title"), "Zelvik")
        self.assertIn("Icon", " ".join(linhas))
        arvore = [l for l in linhas if l and "=" not in l and not l.startswith("org.kde")]
        esperado = [{"  (*) Horizontal": "  ( ) Horizontal", "  ( ) Still": "  (*) Still"}.get(l, l)
                    for l in ARVORE_EN]
        self.assertEqual(arvore, esperado)

        rc, _ = hospedeiro(self.bus, "click", "Size/Larger")
        self.assertEqual(rc, 0)
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written")
        self.esperar(lambda: p.geometria()[3] == 213, limite=30, msg="taller mascot")

        rc, _ = hospedeiro(self.bus, "click", "Movement/Vertical")
        self.esperar(lambda: p.valor("movimento") == "vertical", msg="vertical")
        rc, linhas = hospedeiro(self.bus, "layout")
        self.assertIn("  (*) Vertical", linhas)
        self.assertIn("  ( ) Horizontal", linhas)

        rc, _ = hospedeiro(self.bus, "click", "Language/Francais")
        self.esperar(lambda: p.valor("idioma") == "fr", msg="fr")
        rc, linhas = hospedeiro(self.bus, "layout")
        self.assertEqual(linhas[0], "Mouvement >")
        self.assertIn("Quitter", linhas)
        self.assertIn("  (*) Francais", linhas)

        rc, _ = hospedeiro(self.bus, "click", "Quitter", "wait-gone")
        self.assertEqual(rc, 0)
        self.assertEqual(p.terminar(), 0)

    def test_watcher_started_later_and_restarted(self):
        p = self.com_bus()
        p.iniciar()
        time.sleep(1.0)  # no watcher yet: the icon waits
        for _ in range(3):  # every run of the panel takes the watcher's name anew
            rc, linhas = hospedeiro(self.bus, "serve", limite=10)
            self.assertTrue(any(l.startswith("registered ") for l in linhas), linhas)

    def test_no_icon_when_switched_off(self):
        p = self.com_bus(config=config_com(bandeja="nao"))
        p.iniciar()
        rc, _ = hospedeiro(self.bus, "wait", limite=3)
        self.assertEqual(rc, 1)
        p.escolher((11, "Return"))  # the pop-up still works: Exit
        self.assertEqual(p.terminar(), 0)

    def test_marks_follow_the_state_live(self):
        p = self.com_bus(config=config_com(intervalo_min="0.000694", espelhamento="sim",
                                           monitor="preso", monitor_id="0,0,1920,1040"))
        p.iniciar()
        rc, linhas = hospedeiro(self.bus, "wait", "layout")
        # 0.000694 is not 1/1440 within 1e-9: no rate is marked in the tray.
        self.assertIn("      ( ) 24 FPS", linhas)
        self.assertIn("    ( ) Do not switch", linhas)
        self.assertIn("[x] Flip when turning", linhas)
        self.assertIn("  (*) Lock to this monitor", linhas)
        hospedeiro(self.bus, "click", "Flip when turning", "click", "Monitor/All monitors",
                   "click", "Images/Switch interval/Animation (frames)/24 FPS")
        self.esperar(lambda: p.valor("monitor") == "todos", msg="todos")
        rc, linhas = hospedeiro(self.bus, "layout")
        self.assertIn("[ ] Flip when turning", linhas)
        self.assertIn("  (*) All monitors", linhas)
        self.assertIn("      (*) 24 FPS", linhas)
        self.assertEqual(p.valor("espelhamento"), "nao")
        self.assertEqual(p.valor("intervalo_min"), "0.000694")

    def test_primary_click_opens_the_menu_at_the_point(self):
        # A panel that does not show the menu itself (LXQt's) calls Activate on a left click.
        p = self.com_bus(config=config_com(movimento="parado"))
        p.iniciar()
        base = p.janelas()
        rc, linhas = hospedeiro(self.bus, "wait", "activate", "600", "400")
        self.assertEqual(rc, 0, linhas)
        novas = self.esperar(lambda: p.janelas() - base, msg="the menu shown")
        self.assertEqual(len(novas), 1)
        menu = int(next(iter(novas)))
        info = self.tela.x(["xwininfo", "-id", str(menu)])
        campos = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
        self.assertEqual((int(campos["Absolute upper-left X"]),
                          int(campos["Absolute upper-left Y"])), (600, 400))
        # The same menu as the pop-up's: Movement > Vertical.
        p.teclas("Down", "Right")
        self.esperar(lambda: len(p.janelas() - base) == 2, msg="the submenu")
        time.sleep(0.1)
        p.teclas("Down", "Return")
        self.esperar(lambda: p.valor("movimento") == "vertical", msg="vertical written")
        self.esperar(lambda: not (p.janelas() - base), msg="the menu closed")
        # Activate again once it is closed: it opens again; Escape closes it without acting.
        rc, _ = hospedeiro(self.bus, "activate", "100", "100")
        self.assertEqual(rc, 0)
        self.esperar(lambda: p.janelas() - base, msg="the menu shown again")
        time.sleep(0.1)
        p.teclas("Escape")
        self.esperar(lambda: not (p.janelas() - base), msg="the menu closed")
        self.assertEqual(p.valor("movimento"), "vertical")


if __name__ == "__main__":
    unittest.main()
