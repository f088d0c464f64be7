#!/usr/bin/python3
"""The SVG of `scenario-tool plot` as a browser draws it: headless Chromium
through WebDriver. It draws the embedded scenario whole and in a window of
10 km around Milano, where the stations crowd, and checks the geometry the
browser reports: no text touches another (station names, kilometric posts,
axes, legend, title) and no station's line crosses another station's name.
It leaves the two pictures of the README in WORKDIR (or --screenshots DIR).

    plot_browser_test.py TOOL WORKDIR [--screenshots DIR]
"""
import os
import sys
import tempfile
import unittest

# The WebDriver helpers are the view's browser test's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view"))
from view_browser_test import Picture, colour, near, new_driver, parse_args, run

ARGS = None

# Every text's box and every station line, as drawn.
GEOMETRY = """
const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const texts = Array.from(document.querySelectorAll('text')).map(t => ({
  cls: t.getAttribute('class') || '', text: t.textContent, box: box(t) }));
const lines = Array.from(document.querySelectorAll('line.stazione')).map(l => ({
  name: l.nextElementSibling.textContent, x: l.getBoundingClientRect().left,
  y0: l.getBoundingClientRect().top, y1: l.getBoundingClientRect().bottom }));
return [texts, lines];
"""


def touch(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class PlotInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARGS.workdir, exist_ok=True)
        w = tempfile.mkdtemp(prefix="plot-", dir=ARGS.workdir)
        run([ARGS.tool, "scripts", "--out", w], 0)
        scripts = ["--line", os.path.join(w, "Ferrovello_linea.txt"), "--train", os.path.join(w, "Ferrovello_2632-.txt")]
        # Two slow orders, whose speeds and stretches are written beside them.
        with open(os.path.join(w, "Ferrovello_2632-.txt"), "rb") as f:
            train = f.read().replace(b"[rallentamenti]\r\n", b"[rallentamenti]\r\n"
                                     b"rallentamento,  10000,  60,  1000,  0,  0,  0\r\n"
                                     b"rallentamento,  45000,  30,  2500,  0,  1,  0\r\n")
        slow = os.path.join(w, "Rallentamenti_2632-.txt")
        with open(slow, "wb") as f:
            f.write(train)
        slow_orders = ["--line", scripts[1], "--train", slow]
        cls.pages = {}
        for name, given, window in (("plot-whole-route", scripts, []),
                                    ("plot-10-km", scripts, ["--from", "78000", "--to", "88000"]),
                                    ("plot-slow-orders", slow_orders, []),
                                    ("plot-slow-orders-10-km", slow_orders, ["--from", "40000", "--to", "50000"])):
            page = os.path.join(w, name + ".svg")
            run([ARGS.tool, "plot", "--out", page] + given + window, 0)
            cls.pages[name] = page
        cls.d = new_driver(tempfile.mkdtemp(prefix="chromium-profile-", dir=w))

    @classmethod
    def tearDownClass(cls):
        cls.d.quit()

    def show(self, page):
        self.d.get("file://" + page)
        w, h = self.d.execute_script(
            "const s = document.documentElement; return [s.width.baseVal.value, s.height.baseVal.value]")
        self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": int(w), "height": int(h), "deviceScaleFactor": 1, "mobile": False})
        return self.d.execute_script(GEOMETRY)

    def test_no_text_touches_another(self):
        for name, page in self.pages.items():
            texts, _ = self.show(page)
            names = [t for t in texts if t["cls"] == "nome"]
            stations = {"plot-10-km": 3, "plot-slow-orders-10-km": 2}.get(name, 16)
            self.assertGreaterEqual(len(names), 2 * stations, name)
            if name.startswith("plot-slow-orders"):
                self.assertIn("30 km/h \u00b7 45\u2009000\u201347\u2009500 m", [t["text"] for t in texts], name)
            for i, a in enumerate(texts):
                for b in texts[i + 1:]:
                    self.assertFalse(touch(a["box"], b["box"]),
                                     "%s: %r at %s touches %r at %s" % (name, a["text"], a["box"], b["text"], b["box"]))

    def test_station_lines_cross_no_other_name(self):
        for name, page in self.pages.items():
            texts, lines = self.show(page)
            self.assertTrue(lines, name)
            for line in lines:
                for t in texts:
                    if t["cls"] != "nome" or t["text"] == line["name"]:
                        continue
                    b = t["box"]
                    crosses = b[0] < line["x"] < b[2] and line["y0"] < b[3] and b[1] < line["y1"]
                    self.assertFalse(crosses, "%s: the line of %s crosses %s" % (name, line["name"], t["text"]))

    def test_marks_and_texts_show_where_the_file_puts_them(self):
        # The station dots of the plan (not the legend's) in their red at
        # their centres, the title's letters at the top left.
        marks = """return [Array.from(document.querySelectorAll('circle.stazione')).filter(c => !c.closest('.legenda'))
          .map(c => { const r = c.getBoundingClientRect(); return [(r.left + r.right) / 2, (r.top + r.bottom) / 2]; }),
          (() => { const r = document.querySelector('text.titolo').getBoundingClientRect();
                   return [r.left, r.top, r.right, r.bottom]; })(),
          document.querySelector('text.titolo').textContent]"""
        for name, page in self.pages.items():
            self.show(page)
            dots, title_box, title = self.d.execute_script(marks)
            pic = Picture(self.d.get_screenshot_as_png())
            stations = {"plot-10-km": 3, "plot-slow-orders-10-km": 2}.get(name, 16)
            self.assertGreaterEqual(len(dots), stations, name)
            for x, y in dots:
                if 0 <= x < pic.width and 0 <= y < pic.height:
                    self.assertTrue(near(pic.at(x, y), colour("#c0392b"), 16), "%s: %s at %.0f, %.0f" % (name, pic.at(x, y), x, y))
            self.assertEqual(title, "Ferrovello \u2014 treno 2632", name)
            self.assertTrue(60 <= title_box[0] <= 80 and 10 <= title_box[1] <= 30, "%s: the title at %s" % (name, title_box))
            self.assertGreaterEqual(len(pic.where(colour("#222222"), title_box, 30)), 100, name + ": the title's letters")

    def test_screenshots(self):
        out = ARGS.screenshots or ARGS.workdir
        os.makedirs(out, exist_ok=True)
        for name, page in self.pages.items():
            self.show(page)
            path = os.path.join(out, name + ".png")
            self.d.save_screenshot(path)
            self.assertGreater(os.path.getsize(path), 20000)
            with open(path, "rb") as f:
                pic = Picture(f.read())
            self.assertEqual([pic.width, pic.height], self.d.execute_script(
                "const s = document.documentElement; return [s.width.baseVal.value, s.height.baseVal.value]"), name)
            self.assertEqual(pic.at(5, 5), (255, 255, 255), name)


def main():
    global ARGS
    ARGS, argv = parse_args("tool", "workdir")
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
