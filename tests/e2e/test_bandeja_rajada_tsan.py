"""Hundreds of tray clicks in one burst while the mascot walks and animates: every action runs
once, in order, on the UI thread. Run in the ThreadSanitizer build, which reports any race."""

import os
import time
import unittest

from zelvik_e2e import Barramento, CasoE2E, config_com, hospedeiro, png_rgba


class Rajada(CasoE2E):
    def setUp(self):
        super().setUp()
        self.bus = Barramento()

    def tearDown(self):
        super().tearDown()
        self.bus.fechar()

    def test_burst_of_clicks(self):
        quadros = {"q%02d.png" % k: png_rgba(60 + 4 * k, 120, lambda x, y, k=k: (10 * k, 90, 200, 255))
                   for k in range(12)}
        p = self.programa(config=config_com(intervalo_min="0.000694", velocidade="2.0",
                                            tamanho_pct="18.5"),
                          imagens=quadros,
                          ambiente={"DBUS_SESSION_BUS_ADDRESS": self.bus.endereco,
                                    "TSAN_OPTIONS": "ignore_noninstrumented_modules=1 "
                                                    "halt_on_error=1 exitcode=66"})
        p.iniciar(esperar=True)
        rc, _ = hospedeiro(self.bus, "wait", limite=60)
        self.assertEqual(rc, 0)
        cliques = (["Speed/Faster"] * 15 + ["Size/Larger"] * 10 + ["Images/Next image"] * 200 +
                   ["Speed/Slower"] * 3 + ["Movement/Random", "Movement/Horizontal"] * 20 +
                   ["Size/Smaller"] * 4 + ["Images/Previous image"] * 50 +
                   ["Flip when turning"] * 7 + ["Display/Behind all windows"])
        args = []
        for c in cliques:
            args += ["click", c]
        rc, saida = hospedeiro(self.bus, *args, limite=120)
        if rc != 0:
            p.matar()
            self.fail("%s\n%s" % (saida, p.proc.stderr.read().decode()[-6000:]))
        self.esperar(lambda: p.valor("camada") == "atras", limite=120, msg="last click done")
        self.assertEqual(p.valor("espelhamento"), "sim")  # seven toggles
        self.assertEqual(p.valor("velocidade"), "8.0")    # 2.0 + 15 x 0.5 - 3 x 0.5
        self.assertEqual(p.valor("tamanho_pct"), "30.5")  # 18.5 + 10 x 2 - 4 x 2
        self.assertEqual(p.valor("movimento"), "horizontal")
        time.sleep(1.0)
        hospedeiro(self.bus, "click", "Exit", "wait-gone", limite=60)
        self.assertEqual(p.terminar(60), 0, p.proc.stderr.read().decode()[-3000:])
        erros = p.proc.stderr.read().decode()
        self.assertNotIn("ThreadSanitizer", erros, erros[-3000:])


if __name__ == "__main__":
    unittest.main()
