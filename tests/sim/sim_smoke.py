#!/usr/bin/python3
"""Smoke test of tools/kvr-sim: starts it on a pseudo-terminal, talks to it as the
program does and checks that its answers are what the program's parser reads.

Usage: sim_smoke.py PATH/TO/kvr-sim
"""
import json
import os
import select
import subprocess
import sys
import tempfile
import time
import tty
import unittest

SIM = None
NACK = b"NACK: no such command. Use [HELP] for more information."
# Upper bound for an answer to arrive, ending as soon as it does: not a timing check, and
# generous enough for a machine so busy that the simulator waits seconds for the processor.
WAIT = 30.0


class Sim:
    """One simulator process with the slave side of its terminal opened."""

    def __init__(self, scenario, tmp):
        if isinstance(scenario, dict):
            path = os.path.join(tmp, "scenario.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(scenario, f)
            scenario = path
        self.log_path = os.path.join(tmp, "sim.log")
        self.proc = subprocess.Popen([sys.executable, SIM, "--scenario", scenario,
                                      "--log", self.log_path],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.path = self.proc.stdout.readline().decode().strip()
        self.fd = os.open(self.path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.buf = b""

    def send(self, line):
        os.write(self.fd, line.encode("latin-1") + b"\r\n")

    def control(self, command):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def _fill(self, deadline):
        r, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
        if not r:
            return False
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            data = b""
        if not data:
            raise EOFError
        self.buf += data
        return True

    def line(self):
        deadline = time.monotonic() + WAIT
        while b"\r\n" not in self.buf:
            if not self._fill(deadline):
                raise AssertionError("no answer line; have %r" % self.buf)
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line

    def lines_until(self, last):
        out = []
        while True:
            out.append(self.line())
            if last(out[-1]):
                return out

    def sync(self):
        """Returns the lines that arrive before the answer to a marker command, so
        that "no answer" is checked without waiting for a time-out."""
        self.send("Info\tSettings\t")
        lines = self.lines_until(lambda l: l.startswith(b"cur. averaging.:"))
        return lines[:-1]

    def state(self):
        """The simulator's state, as its "state" control command prints it."""
        self.control("state")
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("no state")
            if line.startswith(b"STATE "):
                return json.loads(line[6:].decode("utf-8"))

    def log(self):
        with open(self.log_path, encoding="utf-8") as f:
            return f.read().splitlines()

    def wait_logged(self, entry):
        """Waits until the simulator has logged a line: the only sign that it has
        read something it does not answer."""
        deadline = time.monotonic() + WAIT
        while entry not in self.log():
            if time.monotonic() > deadline:
                raise AssertionError("not logged: %s" % entry)
            time.sleep(0.01)

    def close(self):
        try:
            os.close(self.fd)
        except OSError:
            pass
        if self.proc.poll() is None and not self.proc.stdin.closed:
            self.control("quit")
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass


def sensor(present=True, channels=1, **extra):
    head = {"present": present, "channels": channels}
    head.update(extra)
    return head


# The parser's rules, as the program applies them to the recording header.
def header_walk(header, counts):
    text = header[header.index("Sensor 1;Messwert"):]
    result = []

    def past(ch):
        nonlocal text
        i = text.find(ch)
        if i >= 0:
            text = text[i + 1:]

    def word():
        i = text.find(" ")
        return text[:i] if i >= 0 else ""

    def pair():
        past("[")
        i = text.find("]")
        return text[:i] if i >= 0 else ""

    for s, n in ((1, counts[0]), (2, counts[1])):
        channels = []
        if n > 1:
            past(" ")
            for _ in range(n):
                past(" ")
                channels.append((word(), pair(), pair()))
        head = (pair(), pair())
        if s == 1:
            past("]")
            past("]")
        result.append((channels, head))
    return result


def field(line, index):
    parts = line.split(";")
    return parts[index - 1] if index < len(parts) else ""


class SimTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.sims = []

    def tearDown(self):
        for s in self.sims:
            s.close()
        self.tmp.cleanup()

    def start(self, scenario="default"):
        if isinstance(scenario, str) and not scenario.endswith(".json"):
            scenario = os.path.join(os.path.dirname(SIM), "scenarios", scenario + ".json")
        s = Sim(scenario, self.tmp.name)
        self.sims.append(s)
        return s

    def assertChainSafe(self, lines, allow_set=False):
        # Lines of an answer must not be taken by an earlier test of the parser's chain.
        for l in lines:
            self.assertNotIn(b"KVR", l)
            if not allow_set:
                self.assertNotIn(b"Set", l)
            self.assertNotIn(b"cur. averaging.:", l)
            self.assertNotIn(b"Sensor 1;Messwert", l)

    def test_device_answer(self):
        for keys, expected in (("en", [b"Firmware: 1.3.0815", b"Serial N.: 4711", b"Type: RM-22",
                                       b"Manu.Date: 15.03.2024", b"Customer: Lab", b"Notes: n"]),
                               ("de", [b"Firmware: 1.3.0815", b"Serien Nr.: 4711", b"Typ: RM-22",
                                       b"Herst.Dat. 15.03.2024", b"Kunde: Lab", b"Notizen: n"])):
            with self.subTest(keys=keys):
                s = self.start({"device": {"serial": "4711", "customer": "Lab", "notes": "n",
                                           "keys": keys}})
                s.send("Info\tDevice\t")
                lines = s.lines_until(lambda l: l.startswith((b"Notes:", b"Notizen:")))
                self.assertIn(b"KVR", lines[0])
                self.assertEqual(lines[1:], expected)
                self.assertChainSafe(lines[1:])
                for l in lines[1:]:
                    self.assertNotIn(b"Sensor 1:", l)

    def test_settings_answer_follows_averaging(self):
        s = self.start()
        for command, count in ((None, b"20"), ("0.5s", b"10"), ("0s", b"1"), ("10s", b"200")):
            if command:
                s.send("Set\tAveraging\t" + command)
            self.assertEqual(s.sync(), [])
            s.send("Info\tSettings\t")
            self.assertEqual(s.line(), b"cur. averaging.: " + count + b" ")

    def test_sensor_answers(self):
        s = self.start()
        s.send("Info\tSensor1\t")
        lines = s.lines_until(lambda l: l.endswith(b"END"))
        self.assertEqual(lines[0], b"Sensor 1: connected")
        self.assertEqual(lines[-1], b"Sensor 1 END")
        self.assertEqual(lines[-2], b"Unit; W/m2")
        self.assertIn(b"Number of Channels; 2", lines)
        self.assertIn(b"Sensor type; 2fach, UVAB, radiometric", lines)
        self.assertIn(b"Channel 2; Type; B-12", lines)
        self.assertIn(b"Channel 1; Wavelength range; 315 - 400 nm", lines)
        self.assertIn(b"Channel 2; Measuring range; 0 - 1000 W/m2", lines)
        for key in (b"Serial number; ", b"Calibration date; ", b"Type; ",
                    b"Wavelength range; ", b"Measuring range; "):
            self.assertTrue(any(l.startswith(key) for l in lines), key)
        self.assertChainSafe(lines)
        for l in lines[1:]:
            self.assertNotIn(b"Sensor 2:", l)
            self.assertNotIn(b"Sensor 1:", l)

        # "µ" is one byte on the wire, and a unit command changes the next answer.
        s.send("Info\tSensor2\t")
        lines = s.lines_until(lambda l: l.endswith(b"END"))
        self.assertEqual(lines[-2], b"Unit; \xb5W/cm2")
        self.assertIn(b"Number of Channels; 1", lines)
        s.send("Set\tSensor2")
        s.send("Set\tUnit\t2")
        s.send("Info\tSensor2\t")
        lines = s.lines_until(lambda l: l.endswith(b"END"))
        self.assertEqual(lines[-2], b"Unit; mW/cm2")

    def test_absent_sensor_sends_presence_line_only(self):
        s = self.start("one-sensor")
        s.send("Info\tSensor2\t")
        self.assertEqual(s.line(), b"Sensor 2: not connected")
        self.assertEqual(s.sync(), [])

    def test_every_command_accepted_and_unknown_refused(self):
        s = self.start()
        commands = ["", "ON", "OFF", "TIME\t13\t05\t09", "DATE\t24\t12\t31",
                    "Set\tSensor1", "Set\tSensor2", "Set\tBoth",
                    "Datarecording\tDose\tStart", "Datarecording\tDose\tStop",
                    "Datarecording\tDose\tReset", "Datarecording\tMinmax",
                    "Set\tOffset", "Set\tOffset0", "Set\tUnit\t0", "Set\tUnit\t1", "Set\tUnit\t2",
                    "Set\tAveraging\t0s", "Set\tAveraging\t0.25s", "Set\tAveraging\t0.5s",
                    "Set\tAveraging\t1s", "Set\tAveraging\t2s", "Set\tAveraging\t10s",
                    "Datarecording\tStop",
                    "SetHG\t0815\tCustomer:\tNew customer\tXY"]
        for c in commands:
            s.send(c)
        self.assertEqual(s.sync(), [])
        s.send("Info\tDevice\t")
        lines = s.lines_until(lambda l: l.startswith(b"Notes:"))
        self.assertIn(b"Customer: New customer", lines)

        for bad in ("DIES IST KEIN BEFEHL", "kein Befehl", "Info\tDevice", "TIME\t25\t00\t00",
                    "SetHG\t9999\tSerial:\t1\tXY"):
            with self.subTest(line=bad):
                s.send(bad)
                self.assertEqual(s.line(), NACK)
        # Help lines may name the Set commands: the parser drops such lines.
        s.send("Help\t")
        help_lines = s.sync()
        self.assertTrue(help_lines)
        self.assertChainSafe(help_lines, allow_set=True)

    def test_refusals_are_one_shot(self):
        s = self.start()
        s.control("refuse Info\\tSettings\\t")
        s.control("error Info\\tSensor2\\t\\r\\n")
        s.send("Info\tSettings\t")
        self.assertEqual(s.line(), NACK)
        s.send("Info\tSettings\t")
        self.assertTrue(s.line().startswith(b"cur. averaging.:"))
        s.send("Info\tSensor2\t")
        self.assertEqual(s.line(), b"_comERROR")
        s.send("Info\tSensor2\t")
        self.assertEqual(s.line(), b"Sensor 2: connected")

    def test_identification_answered_from_the_nth_request(self):
        s = self.start({"ident_answer_from": 3})
        s.send("Info\tDevice\t")
        s.send("Info\tDevice\t")
        self.assertEqual(s.sync(), [])
        s.send("Info\tDevice\t")
        self.assertIn(b"KVR", s.line())

    def test_silent_scenario_answers_nothing_but_logs(self):
        s = self.start("silent")
        s.send("ON")
        s.send("Info\tDevice\t")
        s.wait_logged("RX Info\\tDevice\\t")
        s.control("silent off")
        self.assertEqual(s.sync(), [])
        log = s.log()
        self.assertIn("RX ON", log)
        self.assertIn("RX Info\\tDevice\\t", log)
        self.assertIn("TX cur. averaging.: 20 ", log)
        self.assertNotIn("TX Notes: simulated device", log)

    def test_recording_layouts(self):
        # (sensor 1 count, sensor 2 count or None when absent) -> positions of the
        # sensor-1 head value, sensor-1 temperature, sensor-2 name, sensor-2 head
        # value, sensor-2 temperature, and the field count.
        cases = [((1, 1), (2, 7, 8, 9, 14, 14)),
                 ((2, 1), (12, 17, 18, 19, 24, 24)),
                 ((1, 2), (2, 7, 8, 19, 24, 24)),
                 ((2, 2), (12, 17, 18, 29, 34, 34)),
                 ((4, 4), (22, 27, 28, 49, 54, 54)),
                 ((3, 1), (17, 22, 23, 24, 29, 29)),
                 ((2, None), (12, 17, 18, 19, 24, 24))]
        for (n1, n2), (h1, t1, name2, h2, t2, count) in cases:
            with self.subTest(n1=n1, n2=n2):
                sensors = [sensor(channels=n1, name="AB"),
                           sensor(channels=n2 or 1, present=n2 is not None, name="CD", unit=1)]
                s = self.start({"sensors": sensors, "rate_ms": 20})
                s.send("Datarecording\tStart")
                header = s.line().decode("latin-1")
                data = [s.line().decode("latin-1") for _ in range(3)]
                s.send("Datarecording\tStop")
                s.close()

                walk = header_walk(header, (n1, n2 or 1))
                types = ["UVA", "UVB", "UVC", "VIS"]
                self.assertEqual(walk[0][1], ("W/m2", "J/m2"))
                self.assertEqual(walk[0][0], [(types[k], "W/m2", "J/m2") for k in range(n1)]
                                 if n1 > 1 else [])
                if n2 is None:
                    self.assertEqual(walk[1], ([], ("", "")))
                else:
                    self.assertEqual(walk[1][1], ("\u00b5W/cm2", "\u00b5J/cm2"))
                    self.assertEqual(len(walk[1][0]), n2 if n2 > 1 else 0)

                for n, line in enumerate(data):
                    self.assertEqual(line.count(";"), count)
                    self.assertTrue(line.endswith(";"))
                    self.assertEqual(field(line, 1), "AB")
                    head1 = sum(100 + 10 * k + 0.5 * n for k in range(1, n1 + 1)) if n1 > 1 \
                        else 100 + 0.5 * n
                    self.assertEqual(field(line, h1), "%.1f" % head1)
                    self.assertEqual(field(line, t1), "%.1f" % (21 + 0.1 * n))
                    if n1 > 1:
                        for k in range(1, n1 + 1):
                            self.assertEqual(field(line, 2 + 5 * (k - 1)), "%.1f" % (100 + 10 * k + 0.5 * n))
                    if n2 is None:
                        self.assertEqual(field(line, name2), "nC")
                        self.assertEqual(field(line, h2), "0.0")
                    else:
                        self.assertEqual(field(line, name2), "CD")
                        head2 = sum(200 + 10 * k + 0.5 * n for k in range(1, n2 + 1)) if n2 > 1 \
                            else 200 + 0.5 * n
                        self.assertEqual(field(line, h2), "%.1f" % head2)
                        self.assertEqual(field(line, t2), "%.1f" % (22 + 0.1 * n))

    def test_head_pulled_out_and_plugged_in_during_a_recording(self):
        # Pulled out, a head is "nC" with one head block whatever its channels were; plugged
        # in again, its own lines come back. The device says so in between.
        s = self.start({"sensors": [sensor(channels=2, name="AB"), sensor(name="CD")], "rate_ms": 20})
        s.send("Datarecording\tStart")
        s.line()  # header
        self.assertEqual(field(s.line().decode("latin-1"), 1), "AB")
        s.control("sensor 1 off")
        s.control("announce 1")
        lines = s.lines_until(lambda l: l.startswith(b"Sensor 1:"))
        self.assertEqual(lines[-1], b"Sensor 1: not connected")
        line = s.line().decode("latin-1")
        self.assertEqual((field(line, 1), field(line, 2), line.count(";")), ("nC", "0.0", 14))
        self.assertEqual(field(line, 8), "CD")
        s.control("sensor 1 on")
        s.control("announce 1")
        answer = s.lines_until(lambda l: l == b"Sensor 1 END")
        self.assertIn(b"Sensor 1: connected", answer)
        self.assertIn(b"Number of Channels; 2", answer)
        line = s.line().decode("latin-1")
        self.assertEqual((field(line, 1), line.count(";")), ("AB", 24))
        s.send("Datarecording\tStop")

    def test_dose_offset_and_minmax(self):
        s = self.start({"sensors": [sensor(), sensor()], "rate_ms": 20})
        s.send("Set\tSensor1")
        s.send("Datarecording\tDose\tStart")
        s.send("Set\tOffset")
        s.send("Datarecording\tStart")
        s.line()  # header
        first = s.line().decode()
        second = s.line().decode()
        # sensor 1: value 2, offset 3, dose 4, min 5, max 6; sensor 2 from field 8
        self.assertEqual([field(first, i) for i in (3, 4, 5, 6)], ["1.0", "1.0", "100.0", "100.0"])
        self.assertEqual([field(second, i) for i in (2, 4, 5, 6)], ["100.5", "2.0", "100.0", "100.5"])
        self.assertEqual([field(second, i) for i in (10, 11)], ["0.0", "0.0"])
        s.send("Datarecording\tDose\tStop")
        s.send("Datarecording\tMinmax")
        s.send("Datarecording\tDose\tReset")
        s.send("Datarecording\tStop")
        s.sync()
        s.send("Datarecording\tDose\tStart")
        s.send("Datarecording\tStart")
        s.line()
        line = s.line().decode()
        self.assertEqual([field(line, i) for i in (2, 4, 5)], ["100.0", "1.0", "100.0"])
        s.send("Datarecording\tStop")

    def test_values_follow_the_scenario(self):
        s = self.start({"sensors": [sensor(name="A.1", base=12.25, step=0.125, decimals=3),
                                    sensor(present=False)], "rate_ms": 20})
        s.send("Datarecording\tStart")
        s.line()
        lines = [s.line().decode() for _ in range(2)]
        s.send("Datarecording\tStop")
        self.assertEqual([field(l, i) for l in lines for i in (1, 2, 7)],
                         ["A.1", "12.250", "21.000", "A.1", "12.375", "21.100"])
        self.assertEqual(lines[0][lines[0].index("nC;"):], "nC;" + "0.0;" * 6)

    def test_stubborn_flood_outlives_stop_and_off(self):
        s = self.start({"sensors": [sensor(), sensor()]})
        s.control("stubborn on")
        s.control("rate 0")
        s.send("Datarecording\tStart")
        s.line()  # header
        s.send("Datarecording\tStop")
        s.send("OFF")
        s.wait_logged("RX OFF")
        # Far more lines than the default period of 500 ms could give in this time (250 s),
        # with room for a busy machine.
        deadline = time.monotonic() + 20.0
        for _ in range(500):
            self.assertIn(b";", s.line())
        self.assertLess(time.monotonic(), deadline)
        s.control("stubborn off")
        s.send("Datarecording\tStop")
        s.sync()  # the queued lines drain before the answer
        self.assertFalse(s._fill(time.monotonic() + 0.3))

    def test_split_and_delayed_answers_arrive_whole_and_in_order(self):
        s = self.start({"reply_delay_ms": 50, "sensors": [sensor(), sensor(unit=1)]})
        s.control("split on")
        s.send("Info\tSensor2\t")
        s.send("Info\tSettings\t")
        lines = s.lines_until(lambda l: l.startswith(b"cur. averaging.:"))
        self.assertEqual(lines[0], b"Sensor 2: connected")
        self.assertEqual(lines[-3:-1], [b"Unit; \xb5W/cm2", b"Sensor 2 END"])

    def test_ends_when_its_starter_is_gone(self):
        s = self.start()
        s.proc.stdin.close()
        self.assertEqual(s.proc.wait(5), 0)

    def test_send_log_and_hangup(self):
        s = self.start()
        s.control("send ab\\tc\\r\\n")
        self.assertEqual(s.line(), b"ab\tc")
        s.send("Info\tSettings\t")
        s.line()
        log = s.log()
        self.assertEqual(log[-3:], ["TX ab\\tc\\r\\n", "RX Info\\tSettings\\t", "TX cur. averaging.: 20 "])
        s.control("hangup")
        deadline = time.monotonic() + WAIT
        with self.assertRaises(EOFError):
            while time.monotonic() < deadline:
                s._fill(deadline)
        self.assertEqual(s.proc.wait(5), 0)

    # The device sends one data line per averaging period; a fixed rate (scenario or control
    # command) overrides it until "rate auto".
    def test_line_period_follows_averaging_unless_fixed(self):
        s = self.start({})
        self.assertEqual(s.state()["rate_ms"], 1000)
        for command, period in (("0s", 100), ("0.25s", 250), ("0.5s", 500), ("2s", 2000),
                                ("10s", 10000), ("1s", 1000)):
            s.send("Set\tAveraging\t" + command)
            self.assertEqual(s.sync(), [])
            self.assertEqual(s.state()["rate_ms"], period, command)
        s.control("rate 30")
        s.send("Set\tAveraging\t2s")
        s.sync()
        self.assertEqual(s.state()["rate_ms"], 30)
        s.control("rate auto")
        self.assertEqual(s.state()["rate_ms"], 2000)
        fixed = self.start({"rate_ms": 50})
        fixed.send("Set\tAveraging\t10s")
        fixed.sync()
        self.assertEqual(fixed.state()["rate_ms"], 50)

    # A recording at 10 s per line sends none for a while; switched to 0s it sends at once,
    # not after the old period has run out.
    def test_shorter_averaging_takes_effect_during_a_recording(self):
        s = self.start({"averaging": 200, "sensors": [sensor(), sensor()]})
        s.send("Datarecording\tStart")
        self.assertTrue(s.line().startswith(b"Sensor 1;"))
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            self.assertFalse(s._fill(deadline), s.buf)
        s.send("Set\tAveraging\t0s")
        for _ in range(3):
            self.assertTrue(s.line().startswith(b"UVAB;"))

    # The demo's heads follow a slow day: inside the Sum chart's default range 0 to 200 and the
    # heads' measuring ranges, never climbing away, and visibly changing.
    def test_demo_values_are_bounded_and_change(self):
        import importlib.machinery
        import importlib.util
        loader = importlib.machinery.SourceFileLoader("kvr_sim", SIM)
        module_def = importlib.util.spec_from_loader("kvr_sim", loader)
        sim = importlib.util.module_from_spec(module_def)
        loader.exec_module(sim)
        device = sim.Device(sim.load_scenario("demo"))
        heads = {1: [], 2: []}
        for n in range(2 * 1800 + 10):
            fields = device.next_data_line().split(";")
            heads[1].append(float(fields[11]))   # name, two channels of five, then the head
            heads[2].append(float(fields[18]))   # then temperature, name, the one-channel head
        for s, values in heads.items():
            self.assertGreaterEqual(min(values), 0.0, s)
            self.assertLessEqual(max(values), 200.0, s)
            self.assertGreater(max(values) - min(values), 50.0, s)
            # Starting mid-morning: the first minute already shows a level and a slope.
            self.assertGreater(values[0], 0.5 * max(values), s)
            self.assertNotEqual(values[0], values[60], s)


if __name__ == "__main__":
    SIM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
