#!/usr/bin/env python3
"""Writes the station's three panel resource files (Qt Designer .ui).

The .ui files are the source the station loads at run time and can be edited in Designer. This
script made their first layout and can make them again: run it from this folder and commit the
result. Every file has one plain root container whose direct children are the panels, named
panel1, panel2, ... by their panel number; controls are found by object name.
"""

import os
import xml.etree.ElementTree as ET

DISPLAY_BIG = "bigValue"


class Ui:
    def __init__(self, root_name):
        self.ui = ET.Element("ui", version="4.0")
        ET.SubElement(self.ui, "class").text = root_name
        self.root = ET.SubElement(self.ui, "widget", {"class": "QWidget", "name": root_name})
        self._prop(self.root, "geometry", rect=(0, 0, 400, 300))
        self.custom = set()
        self.counter = 0

    # --- properties -----------------------------------------------------------------------
    @staticmethod
    def _prop(elem, name, string=None, number=None, boolean=None, rect=None, enum=None, cstring=None,
              double=None, stdset=True, size=None, font=None, set_=None):
        attrs = {"name": name}
        if not stdset:
            attrs["stdset"] = "0"
        p = ET.SubElement(elem, "property", attrs)
        if string is not None:
            ET.SubElement(p, "string").text = string
        elif number is not None:
            ET.SubElement(p, "number").text = str(number)
        elif double is not None:
            ET.SubElement(p, "double").text = repr(double)
        elif boolean is not None:
            ET.SubElement(p, "bool").text = "true" if boolean else "false"
        elif enum is not None:
            ET.SubElement(p, "enum").text = enum
        elif set_ is not None:
            ET.SubElement(p, "set").text = set_
        elif cstring is not None:
            ET.SubElement(p, "cstring").text = cstring
        elif rect is not None:
            r = ET.SubElement(p, "rect")
            for tag, v in zip(("x", "y", "width", "height"), rect):
                ET.SubElement(r, tag).text = str(v)
        elif size is not None:
            s = ET.SubElement(p, "size")
            ET.SubElement(s, "width").text = str(size[0])
            ET.SubElement(s, "height").text = str(size[1])
        return p

    def name(self, prefix):
        self.counter += 1
        return f"{prefix}_{self.counter}"

    # --- widgets and layouts --------------------------------------------------------------
    def widget(self, cls, name, **props):
        w = ET.Element("widget", {"class": cls, "name": name})
        for key, value in props.items():
            self.apply(w, key, value)
        if cls == "StripChart":
            self.custom.add(cls)
        return w

    def apply(self, w, key, value):
        if key == "role":
            self._prop(w, "role", string=value, stdset=False)
        elif key == "buddy":
            self._prop(w, "buddy", cstring=value)
        elif key in ("minimumSize", "maximumSize"):
            self._prop(w, key, size=value)
        elif key == "alignment":
            self._prop(w, key, set_=value)
        elif key in ("frameShape", "focusPolicy", "echoMode", "buttonSymbols", "insertPolicy"):
            self._prop(w, key, enum=value)
        elif isinstance(value, bool):
            self._prop(w, key, boolean=value)
        elif isinstance(value, int):
            self._prop(w, key, number=value)
        elif isinstance(value, float):
            self._prop(w, key, double=value)
        else:
            self._prop(w, key, string=value)

    def layout(self, cls, margins=None, spacing=None, stretch=None, rowstretch=None):
        attrs = {"class": cls, "name": self.name("layout")}
        if stretch:
            attrs["stretch"] = stretch
        if rowstretch:
            attrs["rowstretch"] = rowstretch
        lay = ET.Element("layout", attrs)
        if spacing is not None:
            self._prop(lay, "spacing", number=spacing)
        if margins is not None:
            for side, v in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), margins):
                self._prop(lay, side, number=v)
        return lay

    @staticmethod
    def add(layout, child, row=None, col=None, rowspan=1, colspan=1, alignment=None):
        attrs = {}
        if row is not None:
            attrs = {"row": str(row), "column": str(col)}
            if rowspan != 1:
                attrs["rowspan"] = str(rowspan)
            if colspan != 1:
                attrs["colspan"] = str(colspan)
        if alignment:
            attrs["alignment"] = alignment
        item = ET.SubElement(layout, "item", attrs)
        item.append(child)
        return child

    def spacer(self, layout, horizontal=True, row=None, col=None, colspan=1):
        sp = ET.Element("spacer", {"name": self.name("spacer")})
        self._prop(sp, "orientation", enum="Qt::Horizontal" if horizontal else "Qt::Vertical")
        self._prop(sp, "sizeHint", size=(0, 0))
        self.add(layout, sp, row, col, colspan=colspan)

    def panel(self, number, title, width, height):
        p = self.widget("QWidget", f"panel{number}")
        self._prop(p, "geometry", rect=(0, 0, width, height))
        self._prop(p, "windowTitle", string=title)
        self.root.append(p)
        return p

    def write(self, path):
        if self.custom:
            cws = ET.SubElement(self.ui, "customwidgets")
            for cls in sorted(self.custom):
                cw = ET.SubElement(cws, "customwidget")
                ET.SubElement(cw, "class").text = cls
                ET.SubElement(cw, "extends").text = "QWidget"
                ET.SubElement(cw, "header").text = "ui/strip_chart.h"
                ET.SubElement(cw, "container").text = "0"
        ET.SubElement(self.ui, "resources")
        ET.SubElement(self.ui, "connections")
        ET.indent(self.ui, space=" ")
        text = ET.tostring(self.ui, encoding="unicode")
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), path)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
            f.write(text)
            f.write("\n")


def label(ui, text, buddy=None, role=None, name=None):
    props = {"text": text}
    if buddy:
        props["buddy"] = buddy
    if role:
        props["role"] = role
    return ui.widget("QLabel", name or ui.name("label"), **props)


def display(ui, name, role="display", width=None, tooltip=None):
    props = {"readOnly": True, "role": role, "alignment": "Qt::AlignRight|Qt::AlignVCenter",
             "focusPolicy": "Qt::NoFocus"}
    w = ui.widget("QLineEdit", name, **props)
    if width:
        ui.apply(w, "minimumSize", (width, 0))
    if tooltip:
        ui.apply(w, "toolTip", tooltip)
    return w


def double_spin(ui, name, minimum=-99999.0, maximum=99999.0, decimals=3, width=None):
    w = ui.widget("QDoubleSpinBox", name, decimals=decimals, minimum=minimum, maximum=maximum,
                  singleStep=0.1, alignment="Qt::AlignRight|Qt::AlignVCenter")
    ui._prop(w, "keyboardTracking", boolean=False)
    if width:
        ui.apply(w, "minimumSize", (width, 0))
    return w


def spin(ui, name, minimum, maximum, prefix=None, suffix=None):
    w = ui.widget("QSpinBox", name, minimum=minimum, maximum=maximum,
                  alignment="Qt::AlignRight|Qt::AlignVCenter")
    ui._prop(w, "keyboardTracking", boolean=False)
    if prefix:
        ui.apply(w, "prefix", prefix)
    if suffix:
        ui.apply(w, "suffix", suffix)
    return w


def combo(ui, name, items, editable=False, current=None):
    w = ui.widget("QComboBox", name)
    if current is not None:
        ui._prop(w, "currentIndex", number=current)
    if editable:
        ui._prop(w, "editable", boolean=True)
        ui._prop(w, "insertPolicy", enum="QComboBox::NoInsert")
        ui._prop(w, "maxCount", number=10)
    for text in items:
        item = ET.SubElement(w, "item")
        ui._prop(item, "text", string=text)
    return w


def line_edit(ui, name, max_length, placeholder=None):
    w = ui.widget("QLineEdit", name, maxLength=max_length)
    if placeholder:
        ui.apply(w, "placeholderText", placeholder)
    return w


PROTOCOLS = ["RS-232", "TCP/IP"]
BAUDRATES = ["9600", "19200", "38400", "57600", "115200"]
COLUMNS = ["CH_REF", "CH_DIR", "CH_DIF", "NORM", "INT", "GF", "PP", "VECTOR", "TEMP"]


# ------------------------------------------------------------------------------------------------
# VantorelV46.ui: the main window's summary (1) and the two display panels (2: slots 1-4, 3: 5-8)
# ------------------------------------------------------------------------------------------------
def slot_group(ui, n):
    box = ui.widget("QFrame", f"slot{n}Group", frameShape="QFrame::StyledPanel", role="slotGroup")
    # The chart takes the free width; with the chart hidden (slot disabled) the spacer does, so the
    # group's name stays at the left.
    row = ui.layout("QHBoxLayout", margins=(8, 6, 8, 6), spacing=10, stretch="0,0,1,0")
    box.append(row)

    # Left: name, set value, tolerance, link, status, Reset.
    left = ui.widget("QWidget", f"slot{n}Settings")
    ui.apply(left, "minimumSize", (300, 0))
    ui.apply(left, "maximumSize", (300, 16777215))
    # The name keeps its place at the top when the slot is disabled and the other rows are hidden.
    grid = ui.layout("QGridLayout", margins=(0, 0, 0, 0), spacing=4, rowstretch="0,1,1,1")
    left.append(grid)
    ui.add(grid, ui.widget("QLineEdit", f"slot{n}Name", readOnly=True, role="slotName",
                           focusPolicy="Qt::NoFocus"), 0, 0, colspan=4)
    ui.add(grid, label(ui, "Set value", f"slot{n}SetValue"), 1, 0)
    ui.add(grid, double_spin(ui, f"slot{n}SetValue"), 1, 1)
    ui.add(grid, label(ui, "Tolerance", f"slot{n}Tolerance"), 1, 2)
    ui.add(grid, double_spin(ui, f"slot{n}Tolerance", minimum=0.0), 1, 3)
    # One link display shows, the serial or the TCP/IP one, each with its own caption.
    captions = ui.layout("QHBoxLayout", margins=(0, 0, 0, 0), spacing=0)
    ui.add(captions, label(ui, "Port", f"slot{n}ComPort"))
    ui.add(captions, label(ui, "Server", f"slot{n}IpAddress"))
    ui.add(grid, captions, 2, 0)
    link = ui.layout("QHBoxLayout", margins=(0, 0, 0, 0), spacing=4)
    ui.add(link, display(ui, f"slot{n}ComPort", role="linkDisplay"))
    ui.add(link, display(ui, f"slot{n}IpAddress", role="linkDisplay"))
    ui.add(grid, link, 2, 1, colspan=2)
    ui.add(grid, ui.widget("QPushButton", f"slot{n}Reset", text="Reset"), 2, 3)
    ui.add(grid, label(ui, "Status", f"slot{n}Status"), 3, 0)
    ui.add(grid, display(ui, f"slot{n}Status", role="status"), 3, 1, colspan=3)
    ui.add(row, left)

    # Middle: the value in large digits, then PP, mean, deviation and out-of-tolerance share.
    mid = ui.widget("QWidget", f"slot{n}Values")
    ui.apply(mid, "minimumSize", (330, 0))
    ui.apply(mid, "maximumSize", (330, 16777215))
    g = ui.layout("QGridLayout", margins=(0, 0, 0, 0), spacing=4)
    mid.append(g)
    ui.add(g, label(ui, "GF", f"slot{n}Value", role="caption"), 0, 0)
    ui.add(g, display(ui, f"slot{n}Value", role=DISPLAY_BIG), 0, 1, colspan=2)
    ui.add(g, ui.widget("QLabel", f"slot{n}NoData", text="NO DATA", role="noData",
                        alignment="Qt::AlignCenter"), 0, 3)
    ui.add(g, label(ui, "PP", f"slot{n}PP", role="caption"), 1, 0)
    ui.add(g, display(ui, f"slot{n}PP"), 1, 1)
    ui.add(g, label(ui, "Mean", f"slot{n}Mean", role="caption"), 1, 2)
    ui.add(g, display(ui, f"slot{n}Mean"), 1, 3)
    ui.add(g, label(ui, "Std dev", f"slot{n}Deviation", role="caption"), 2, 0)
    ui.add(g, display(ui, f"slot{n}Deviation"), 2, 1)
    ui.add(g, label(ui, "Out %", f"slot{n}PercentOut", role="caption"), 2, 2)
    ui.add(g, display(ui, f"slot{n}PercentOut"), 2, 3)
    ui.add(row, mid)

    ui.add(row, ui.widget("StripChart", f"slot{n}Chart"))
    ui.spacer(row)
    return box


def display_panel(ui, number, slots):
    p = ui.panel(number, f"Sensors {slots[0]}-{slots[-1]}", 1280, 640)
    lay = ui.layout("QVBoxLayout", margins=(6, 6, 6, 6), spacing=6)
    p.append(lay)
    for n in slots:
        ui.add(lay, slot_group(ui, n))


def main_panel(ui):
    p = ui.panel(1, "Vantorel Station", 1280, 760)
    lay = ui.layout("QVBoxLayout", margins=(0, 0, 0, 0), spacing=0, stretch="1,0")
    p.append(lay)
    area = ui.widget("QWidget", "displayArea")
    area.append(ui.layout("QVBoxLayout", margins=(0, 0, 0, 0), spacing=0))
    ui.add(lay, area)
    strip = ui.widget("QFrame", "summary", frameShape="QFrame::NoFrame", role="summary")
    row = ui.layout("QHBoxLayout", margins=(6, 4, 6, 6), spacing=6, stretch=",".join(["1"] * 8))
    strip.append(row)
    for n in range(1, 9):
        tile = ui.widget("QFrame", f"main{n}Tile", frameShape="QFrame::StyledPanel", role="tile")
        g = ui.layout("QGridLayout", margins=(6, 4, 6, 4), spacing=2)
        tile.append(g)
        ui.add(g, ui.widget("QLabel", f"main{n}Name", text=f"Sensor {n}", role="tileName"), 0, 0, colspan=2)
        ui.add(g, display(ui, f"main{n}Value", role="tileValue"), 1, 0, colspan=2)
        ui.add(g, label(ui, "VEC", f"main{n}Vector", role="caption"), 2, 0)
        ui.add(g, display(ui, f"main{n}Vector", role="tileVector"), 2, 1)
        ui.add(g, ui.widget("QLabel", f"main{n}NoData", text="NO DATA", role="noData",
                            alignment="Qt::AlignCenter"), 3, 0, colspan=2)
        ui.add(row, tile)
    ui.add(lay, strip)


def make_main():
    ui = Ui("VantorelV46")
    main_panel(ui)
    display_panel(ui, 2, [1, 2, 3, 4])
    display_panel(ui, 3, [5, 6, 7, 8])
    ui.write("VantorelV46.ui")


# ------------------------------------------------------------------------------------------------
# VantorelConfV46.ui: connection test (1), output file (2), product parameters (3), record mode (4),
# sensors (5)
# ------------------------------------------------------------------------------------------------
def connection_panel(ui):
    p = ui.panel(1, "Connection Test", 460, 270)
    form = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=8)
    p.append(form)
    rows = [
        ("Sensor", display(ui, "comTarget", role="target")),
        ("Protocol", combo(ui, "comProtocol", PROTOCOLS)),
        ("COM port", spin(ui, "comPort", 1, 65535, prefix="COM ")),
        ("Baud rate", combo(ui, "comBaudrate", BAUDRATES, current=1)),
        ("Server", combo(ui, "comAddress", [], editable=True)),
        ("TCP port", line_edit(ui, "comTcpPort", 31)),
    ]
    for r, (text, w) in enumerate(rows):
        ui.add(form, label(ui, text, w.get("name")), r, 0)
        ui.add(form, w, r, 1, colspan=2)
    ui.add(form, label(ui, "Reply", "comReply"), 6, 0)
    ui.add(form, display(ui, "comReply", role="reply"), 6, 1, colspan=2)
    ui.spacer(form, horizontal=False, row=7, col=0, colspan=3)
    buttons = ui.layout("QHBoxLayout", margins=(0, 0, 0, 0), spacing=8)
    ui.spacer(buttons)
    ui.add(buttons, ui.widget("QPushButton", "comTry", text="Try to connect"))
    ui.add(buttons, ui.widget("QPushButton", "comAccept", text="Accept"))
    ui.add(form, buttons, 8, 0, colspan=3)


def output_panel(ui):
    p = ui.panel(2, "Output File", 600, 380)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=8)
    p.append(g)
    ui.add(g, ui.widget("QCheckBox", "outSaveData", text="Save data to file"), 0, 0, colspan=4)
    ui.add(g, label(ui, "Directory", "outDirectory"), 1, 0)
    ui.add(g, line_edit(ui, "outDirectory", 255), 1, 1, colspan=2)
    ui.add(g, ui.widget("QPushButton", "outDirButton", text="Browse…"), 1, 3)
    ui.add(g, label(ui, "Extension", "outExtension"), 2, 0)
    ext = line_edit(ui, "outExtension", 3)
    ui.apply(ext, "maximumSize", (70, 16777215))
    ui.add(g, ext, 2, 1)
    ui.add(g, ui.widget("QCheckBox", "outManual", text="Name the files manually"), 3, 1, colspan=3)
    ui.add(g, ui.widget("QCheckBox", "outAutomatic", text="Name the files automatically"), 4, 1, colspan=3)

    ui.add(g, ui.widget("QLabel", "outColumnsCaption", text="Columns written to the files",
                        role="section"), 5, 0, colspan=4)
    cols = ui.layout("QGridLayout", margins=(0, 0, 0, 0), spacing=4)
    for i, text in enumerate(COLUMNS):
        ui.add(cols, ui.widget("QCheckBox", f"outData{i + 1}", text=f"DATA{i + 1}  {text}"), i // 3, i % 3)
    ui.add(g, cols, 6, 0, colspan=4)

    ui.add(g, label(ui, "Product parameters in the automatic file name", "outParam1",
                    role="section", name="outParamCaption"), 7, 0, colspan=4)
    params = ui.layout("QGridLayout", margins=(0, 0, 0, 0), spacing=4)
    for i in range(10):
        ui.add(params, ui.widget("QCheckBox", f"outParam{i + 1}", text=f"Parameter {i + 1}"), i // 5, i % 5)
    ui.add(g, params, 8, 0, colspan=4)
    ui.spacer(g, horizontal=False, row=9, col=0, colspan=4)


def product_panel(ui):
    p = ui.panel(3, "Product Parameters", 520, 400)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=6)
    p.append(g)
    r = 0
    for n in range(1, 11):
        if n in (1, 6):
            caption = ("Fixed product parameters (value)" if n == 1
                       else "Asked at every Start (label)")
            ui.add(g, ui.widget("QLabel", ui.name("caption"), text=caption, role="section"), r, 0, colspan=2)
            r += 1
        ui.add(g, ui.widget("QCheckBox", f"para{n}Enable", text=f"Parameter {n}"), r, 0)
        ui.add(g, line_edit(ui, f"para{n}Text", 199), r, 1)
        r += 1
    ui.spacer(g, horizontal=False, row=r, col=0, colspan=2)


def record_panel(ui):
    p = ui.panel(4, "Record Mode", 440, 150)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=8)
    p.append(g)
    ui.add(g, label(ui, "Record mode", "recMode"), 0, 0)
    ui.add(g, combo(ui, "recMode", ["Counted interval recording", "Continuous interval recording",
                                     "Triggered recording"]), 0, 1)
    ui.add(g, label(ui, "Interval", "recInterval"), 1, 0)
    ui.add(g, spin(ui, "recInterval", 0, 65535, suffix=" s"), 1, 1)
    ui.add(g, label(ui, "Number of values", "recValues"), 2, 0)
    ui.add(g, spin(ui, "recValues", 1, 65535), 2, 1)
    ui.spacer(g, horizontal=False, row=3, col=0, colspan=2)


def sensor_panel(ui):
    p = ui.panel(5, "Sensor Configuration", 1240, 290)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=6)
    p.append(g)
    heads = ["Enable", "Name", "Fixed\nset value", "Fixed\ntolerance", "Reset\nenabled", "Set value",
             "Tolerance", "Protocol", "Link (COM port, baud rate / server, TCP port)", ""]
    for c, text in enumerate(heads):
        ui.add(g, ui.widget("QLabel", ui.name("head"), text=text, role="columnHead"), 0, c)
    for n in range(1, 9):
        r = n
        ui.add(g, ui.widget("QCheckBox", f"cfgSlot{n}Enable", text=f"Sensor {n}"), r, 0)
        name = line_edit(ui, f"cfgSlot{n}Name", 99)
        ui.apply(name, "minimumSize", (150, 0))
        ui.add(g, name, r, 1)
        ui.add(g, ui.widget("QCheckBox", f"cfgSlot{n}FixSetValue", toolTip="Fixed set value"), r, 2,
               alignment="Qt::AlignHCenter")
        ui.add(g, ui.widget("QCheckBox", f"cfgSlot{n}FixTolerance", toolTip="Fixed tolerance"), r, 3,
               alignment="Qt::AlignHCenter")
        ui.add(g, ui.widget("QCheckBox", f"cfgSlot{n}ResetEnable", toolTip="Reset enabled"), r, 4,
               alignment="Qt::AlignHCenter")
        ui.add(g, double_spin(ui, f"cfgSlot{n}SetValue", width=90), r, 5)
        ui.add(g, double_spin(ui, f"cfgSlot{n}Tolerance", minimum=0.0, width=90), r, 6)
        ui.add(g, combo(ui, f"cfgSlot{n}Protocol", PROTOCOLS), r, 7)
        link = ui.layout("QHBoxLayout", margins=(0, 0, 0, 0), spacing=4)
        ui.add(link, spin(ui, f"cfgSlot{n}ComPort", 1, 65535, prefix="COM "))
        ui.add(link, combo(ui, f"cfgSlot{n}Baudrate", BAUDRATES))
        ip = line_edit(ui, f"cfgSlot{n}IpAddress", 255)
        ui.apply(ip, "minimumSize", (160, 0))
        ui.add(link, ip)
        port = line_edit(ui, f"cfgSlot{n}TcpPort", 31)
        ui.apply(port, "maximumSize", (70, 16777215))
        ui.add(link, port)
        ui.spacer(link)
        ui.add(g, link, r, 8)
        ui.add(g, ui.widget("QPushButton", f"cfgSlot{n}Select", text="Connection…"), r, 9)
    ui.spacer(g, horizontal=False, row=9, col=0, colspan=10)


def make_conf():
    ui = Ui("VantorelConfV46")
    connection_panel(ui)
    output_panel(ui)
    product_panel(ui)
    record_panel(ui)
    sensor_panel(ui)
    ui.write("VantorelConfV46.ui")


# ------------------------------------------------------------------------------------------------
# VantorelPWCtrlV46.ui: password change (1) and password entry (2)
# ------------------------------------------------------------------------------------------------
def make_password():
    ui = Ui("VantorelPWCtrlV46")
    p = ui.panel(1, "Change Password", 380, 220)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=8)
    p.append(g)
    ui.add(g, label(ui, "Current password", "pwCurrent"), 0, 0)
    ui.add(g, ui.widget("QLineEdit", "pwCurrent", echoMode="QLineEdit::Password", maxLength=20), 0, 1)
    ui.add(g, label(ui, "Confirm the current password with Enter.", role="caption"), 1, 1)
    for r, (text, name) in enumerate([("New password", "pwNew"), ("Confirm password", "pwConfirm")], 2):
        ui.add(g, label(ui, text, name), r, 0)
        ui.add(g, ui.widget("QLineEdit", name, echoMode="QLineEdit::Password", maxLength=20), r, 1)
    ui.add(g, ui.widget("QCheckBox", "pwProtection", text="Password protection"), 4, 1)
    ui.add(g, ui.widget("QPushButton", "pwSave", text="Save", autoDefault=False), 5, 1)
    ui.spacer(g, horizontal=False, row=6, col=0)
    p = ui.panel(2, "Password", 320, 120)
    g = ui.layout("QGridLayout", margins=(12, 12, 12, 12), spacing=8)
    p.append(g)
    ui.add(g, label(ui, "Password", "pwEntry"), 0, 0)
    ui.add(g, ui.widget("QLineEdit", "pwEntry", echoMode="QLineEdit::Password", maxLength=20), 0, 1)
    ui.add(g, ui.widget("QPushButton", "pwUnlock", text="Unlock", autoDefault=False), 1, 1)
    ui.spacer(g, horizontal=False, row=2, col=0)
    ui.write("VantorelPWCtrlV46.ui")


if __name__ == "__main__":
    make_main()
    make_conf()
    make_password()
