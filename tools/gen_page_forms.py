#!/usr/bin/env python3
"""Writes the Qt Designer forms of the device parameter pages into forms/.

The pages have long runs of look-alike rows (sixteen scene rows, eleven failure rows,
thirteen flag rows) whose object names follow patterns the page code looks up at run
time, so the forms are described here once and written out as .ui files. The build
compiles the written .ui files; run this script again after changing a description:

    python3 tools/gen_page_forms.py
"""

import os
import sys

from uiform import Enum, Font, Raw, Set, Size, font_parts, scalar_xml

FAMILY = "微软雅黑"
FAMILY_SMALL = "等线"


# --- values ---------------------------------------------------------------------------

class SizePolicy:
    def __init__(self, horizontal, vertical):
        self.horizontal, self.vertical = horizontal, vertical


def font9():
    return Font(FAMILY, 9)


def value_xml(v):
    scalar = scalar_xml(v)
    if scalar is not None:
        return scalar
    if isinstance(v, Size):
        return "<size><width>%d</width><height>%d</height></size>" % (v.w, v.h)
    if isinstance(v, SizePolicy):
        return ('<sizepolicy hsizetype="%s" vsizetype="%s"><horstretch>0</horstretch>'
                '<verstretch>0</verstretch></sizepolicy>' % (v.horizontal, v.vertical))
    if isinstance(v, Font):
        return "<font>%s</font>" % "".join(font_parts(v))
    raise TypeError(repr(v))


def props_xml(props, indent):
    out = []
    for key, v in props:
        if key == "geometry":
            x, y, w, h = v
            out.append('%s<property name="geometry"><rect><x>%d</x><y>%d</y>'
                       '<width>%d</width><height>%d</height></rect></property>'
                       % (indent, x, y, w, h))
        else:
            out.append('%s<property name="%s">%s</property>' % (indent, key, value_xml(v)))
    return out


# --- tree -----------------------------------------------------------------------------

class Widget:
    def __init__(self, cls, name, props=(), layout=None, children=(), attributes=(),
                 items=()):
        self.cls, self.name = cls, name
        self.props = list(props)
        self.layout = layout
        self.children = list(children)  # widgets without a layout (combo items aside)
        self.attributes = list(attributes)
        self.items = list(items)  # combo box items

    def xml(self, indent):
        out = ['%s<widget class="%s" name="%s">' % (indent, self.cls, self.name)]
        out += props_xml(self.props, indent + " ")
        for key, v in self.attributes:
            out.append('%s <attribute name="%s">%s</attribute>' % (indent, key, value_xml(v)))
        for text in self.items:
            out.append('%s <item><property name="text">%s</property></item>'
                       % (indent, value_xml(text)))
        if self.layout is not None:
            out += self.layout.xml(indent + " ")
        for child in self.children:
            out += child.xml(indent + " ")
        out.append("%s</widget>" % indent)
        return out


class Spacer:
    def __init__(self, name, vertical, w=20, h=20, policy=None):
        self.name, self.vertical, self.w, self.h, self.policy = name, vertical, w, h, policy

    def xml(self, indent):
        props = [("orientation", Enum("Qt::Vertical" if self.vertical else "Qt::Horizontal"))]
        if self.policy:
            props.append(("sizeType", Enum("QSizePolicy::" + self.policy)))
        props.append(("sizeHint", Size(self.w, self.h)))
        out = ['%s<spacer name="%s">' % (indent, self.name)]
        out += props_xml(props, indent + " ")
        out.append("%s</spacer>" % indent)
        return out


class Layout:
    def __init__(self, cls, name, props=(), items=(), attrs=None):
        self.cls, self.name = cls, name
        self.props = list(props)
        self.items = list(items)  # (element, {"row":.., "column":.., ...}) or element
        self.attrs = attrs or {}

    def xml(self, indent):
        extra = "".join(' %s="%s"' % kv for kv in self.attrs.items())
        out = ['%s<layout class="%s" name="%s"%s>' % (indent, self.cls, self.name, extra)]
        out += props_xml(self.props, indent + " ")
        for item in self.items:
            if isinstance(item, tuple):
                element, where = item
                pos = "".join(' %s="%d"' % kv for kv in where.items())
            else:
                element, pos = item, ""
            out.append("%s <item%s>" % (indent, pos))
            out += element.xml(indent + "  ")
            out.append("%s </item>" % indent)
        out.append("%s</layout>" % indent)
        return out


def margins(n):
    return [("leftMargin", n), ("topMargin", n), ("rightMargin", n), ("bottomMargin", n)]


def box(cls, name, items, spacing=None, margin=None, extra=()):
    props = []
    if spacing is not None:
        props.append(("spacing", spacing))
    if margin is not None:
        props += margins(margin)
    props += list(extra)
    return Layout(cls, name, props, items)


def vbox(name, items, spacing=None, margin=None, extra=()):
    return box("QVBoxLayout", name, items, spacing, margin, extra)


def hbox(name, items, spacing=None, margin=None, extra=()):
    return box("QHBoxLayout", name, items, spacing, margin, extra)


def fixed_width(w):
    return [("minimumSize", Size(w, 0)), ("maximumSize", Size(w, 16777215))]


def form(cls, width, height, layout, host_props=()):
    host = Widget("QWidget", cls,
                  [("geometry", (0, 0, width, height))] + list(host_props)
                  + [("windowTitle", "Form")],
                  layout=layout)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!-- Written by tools/gen_page_forms.py; edit the script, not this file. -->',
             '<ui version="4.0">', " <class>%s</class>" % cls]
    lines += host.xml(" ")
    lines += [" <resources/>", " <connections/>", "</ui>", ""]
    return "\n".join(lines)


def label(name, text, props=()):
    return Widget("QLabel", name, [("font", font9())] + list(props) + [("text", text)])


# --- basic page -----------------------------------------------------------------------

def basic_device_page():
    write_font = Font(FAMILY)
    slider_font = Font(FAMILY_SMALL, 7)
    left = Set("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter")

    scene_items = []
    for n in range(16):
        row, col = n // 4, 4 * (n % 4)
        scene_items.append((Widget("QPushButton", "Scene_%d_write" % n,
                                   [("font", write_font)] + fixed_width(60)
                                   + [("text", "write")]), {"row": row, "column": col}))
        scene_items.append((Widget("QCheckBox", "Scene_%d_State" % n,
                                   [("font", font9()), ("text", "%02d" % n),
                                    ("checked", False)]), {"row": row, "column": col + 1}))
        scene_items.append((Widget("QDoubleSpinBox", "Scene_%d_Level" % n,
                                   [("enabled", False), ("font", font9()),
                                    ("alignment", Set("Qt::AlignCenter")),
                                    ("buttonSymbols", Enum("QAbstractSpinBox::UpDownArrows")),
                                    ("specialValueText", "MASK"), ("suffix", "%"),
                                    ("decimals", 2), ("minimum", 1.0), ("maximum", 100.0),
                                    ("singleStep", 1.0), ("value", 1.0)]),
                            {"row": row, "column": col + 2}))
        scene_items.append((Widget("QPushButton", "Scene_%d_Color" % n,
                                   [("enabled", False), ("font", font9()),
                                    ("text", "Tc,1000K")]), {"row": row, "column": col + 3}))
    scene_items.append((Spacer("horizontalSpacer", False, 40, 20), {"row": 3, "column": 16}))
    scene_grid = Layout("QGridLayout", "gridLayout_3",
                        [("sizeConstraint", Enum("QLayout::SetMinimumSize"))], scene_items,
                        attrs={"columnstretch": "0,0,1,1,0,0,1,1,0,0,1,1,0,0,1,1,0"})
    scenes = Widget("QGroupBox", "SceneSetting", [("font", font9()), ("title", "场景设置")],
                    layout=vbox("verticalLayout_3", [scene_grid], 5, 5))

    def write_button(name, at_least=False):
        width = [("minimumSize", Size(60, 0))] if at_least else fixed_width(60)
        return Widget("QPushButton", name, [("font", write_font)] + width + [("text", "write")])

    def caption(name, text):
        return label(name, text, [("alignment", left)])

    def level_box(name):
        return Widget("QDoubleSpinBox", name,
                      [("font", font9())] + fixed_width(150)
                      + [("alignment", Set("Qt::AlignCenter")),
                         ("buttonSymbols", Enum("QAbstractSpinBox::NoButtons")),
                         ("suffix", "%"), ("decimals", 2), ("minimum", 0.0),
                         ("maximum", 100.0), ("singleStep", 1.0), ("value", 0.0)])

    def level_slider(name):
        return Widget("QSlider", name,
                      [("font", slider_font), ("minimum", 0), ("maximum", 254),
                       ("singleStep", 1), ("pageStep", 0), ("value", 0),
                       ("orientation", Enum("Qt::Horizontal")),
                       ("tickPosition", Enum("QSlider::NoTicks"))])

    def fade_box(name, suffix, special):
        props = [("enabled", False), ("font", font9())] + fixed_width(150) + [
            ("alignment", Set("Qt::AlignCenter")), ("readOnly", True),
            ("buttonSymbols", Enum("QAbstractSpinBox::NoButtons"))]
        if special:
            props.append(("specialValueText", special))
        props += [("prefix", ""), ("suffix", suffix), ("decimals", 1), ("minimum", 0.0),
                  ("maximum", 100000000.0)]
        return Widget("QDoubleSpinBox", name, props)

    def fade_slider(name, lo, value):
        return Widget("QSlider", name,
                      [("font", slider_font), ("minimum", lo), ("maximum", 15),
                       ("pageStep", 0), ("value", value),
                       ("orientation", Enum("Qt::Horizontal")),
                       ("tickPosition", Enum("QSlider::TicksAbove"))])

    def colour_button(name):
        return Widget("QPushButton", name, [("font", font9()), ("text", "Tc,1000K")])

    def check(name):
        return Widget("QCheckBox", name, [("font", font9()), ("text", ""), ("checked", False)])

    extended = Widget(
        "QFrame", "ExtendedFadeTime",
        [("font", Font(FAMILY, 8)), ("frameShape", Enum("QFrame::NoFrame")),
         ("frameShadow", Enum("QFrame::Raised"))],
        layout=hbox("horizontalLayout_5", [
            label("label_2", "扩展渐变时间:",
                  [("alignment", Set("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"))]),
            Widget("QSpinBox", "FadeTimeBase",
                   [("font", font9())] + fixed_width(70)
                   + [("alignment", Set("Qt::AlignCenter")), ("minimum", 1),
                      ("maximum", 16), ("value", 1)]),
            Widget("QLabel", "label_5", [("font", Font(FAMILY_SMALL, 7)), ("text", "×")]),
            Widget("QComboBox", "FadeTimeMultiplier", [("font", font9())] + fixed_width(80),
                   items=["0ms", "100ms", "1s", "10s", "1min"]),
            label("label_6", "="),
            Widget("QDoubleSpinBox", "FadeTimeRes",
                   [("enabled", False), ("font", font9())] + fixed_width(80)
                   + [("styleSheet", Raw("QDoubleSpinBox#FadeTimeRes{\n\tbackground-color: "
                                          "rgb(255, 255, 255);\n\tcolor: rgb(63, 63, 63);\n}")),
                      ("alignment", Set("Qt::AlignCenter")), ("readOnly", True),
                      ("buttonSymbols", Enum("QAbstractSpinBox::NoButtons")),
                      ("suffix", "ms"), ("decimals", 1), ("minimum", 0.0),
                      ("maximum", 100000000.0)]),
        ], margin=0))

    g = []

    def put(widget, row, col, colspan=1):
        where = {"row": row, "column": col}
        if colspan != 1:
            where["colspan"] = colspan
        g.append((widget, where))

    put(write_button("MinLevelWrite", at_least=True), 0, 0)
    put(caption("label_189", "最小亮度:"), 0, 2)
    put(level_box("MinLevelValue"), 0, 3)
    put(level_slider("MinLevelSlider"), 0, 4, 3)
    put(write_button("MaxLevelWrite"), 1, 0)
    put(caption("label_175", "最大亮度:"), 1, 2)
    put(level_box("MaxLevelValue"), 1, 3)
    put(level_slider("MaxLevelSlider"), 1, 4, 3)
    put(write_button("FailureLevelWrite"), 2, 0)
    put(check("FailureLevelCheck"), 2, 1)
    put(caption("label_176", "故障亮度:"), 2, 2)
    put(level_box("FailureLevelValue"), 2, 3)
    put(level_slider("FailureLevelSilder"), 2, 4, 2)
    put(colour_button("FailureColorSetting"), 2, 6)
    put(write_button("PoweronLevelWrite"), 3, 0)
    put(check("PoweronLevelCheck"), 3, 1)
    put(caption("label_177", "上电亮度:"), 3, 2)
    put(level_box("PoweronLevelValue"), 3, 3)
    put(level_slider("PoweronLevelSlider"), 3, 4, 2)
    put(colour_button("PoweronColorSetting"), 3, 6)
    put(write_button("FadeTimeWrite"), 4, 0)
    put(caption("label_190", "渐变时间:"), 4, 2)
    put(fade_box("FadeTimeValue", "S", "Extended fade"), 4, 3)
    put(fade_slider("FadeTimeSlider", 0, 0), 4, 4)
    put(extended, 4, 5, 2)
    put(write_button("FadeRateWrite"), 5, 0)
    put(caption("label_191", "渐变速率:"), 5, 2)
    put(fade_box("FadeRateValue", "Step/s", None), 5, 3)
    put(fade_slider("FadeRateSlider", 1, 1), 5, 4, 3)
    grid = Layout("QGridLayout", "gridLayout",
                  [("sizeConstraint", Enum("QLayout::SetMinimumSize")), ("spacing", 7)], g,
                  attrs={"columnstretch": "1,0,0,0,10,1,0"})
    params = Widget("QGroupBox", "groupBox_2",
                    [("font", font9()), ("title", "系统参数设置"), ("flat", False)],
                    layout=vbox("verticalLayout", [grid], 5, 5))

    outer = vbox("verticalLayout_2", [scenes, params, Spacer("verticalSpacer", True, 20, 40)],
                 5, 5)
    return form("BasicDevicePage", 1374, 434, outer,
                [("font", Font(FAMILY)), ("autoFillBackground", False),
                 ("styleSheet", Raw("QWidget#BasicDevicePage{\n\tbackground-color: "
                                    "rgb(255, 255, 255);\n}"))])


# --- DT6 ------------------------------------------------------------------------------

FLAG_VALUE_STYLE = "background-color: rgb(239, 239, 239);"


def flag_row(layout_name, caption_name, caption, value_name, spacing=20):
    cap = label(caption_name, caption, [("minimumSize", Size(0, 30))])
    val = label(value_name, "No",
                [("minimumSize", Size(50, 30)), ("styleSheet", Raw(FLAG_VALUE_STYLE)),
                 ("frameShape", Enum("QFrame::NoFrame")),
                 ("alignment", Set("Qt::AlignCenter"))])
    return hbox(layout_name, [cap, val], spacing)


def dt6_device():
    features = [("label", "Short circuit detection is supported", "Features_1"),
                ("label_4", "Open circuit detection is supported", "Features_2"),
                ("label_17", "Load increase detection is supported", "Features_3"),
                ("label_19", "Load decrease detection is supported", "Features_4"),
                ("label_21", "Thermal shutdown is supported", "Features_6"),
                ("label_23", "Thermal overload is supported", "Features_7")]
    failures = [("label_25", "Short circuit", "Failure_1"),
                ("label_27", "Open circuit", "Failure_2"),
                ("label_29", "Load increase", "Failure_3"),
                ("label_31", "Load decrease", "Failure_4"),
                ("label_33", "Thermal shutdown", "Failure_6"),
                ("label_35", "Thermal overload", "Failure_7"),
                ("label_37", "Reference measurement failed", "Failure_8")]
    n = [2]

    def rows(spec):
        out = []
        for cap_name, cap, val_name in spec:
            out.append(flag_row("horizontalLayout_%d" % n[0], cap_name, cap, val_name))
            n[0] += 1
        return out

    feature_box = Widget("QGroupBox", "DeviceFeature", [("font", font9()), ("title", "设备特征")],
                         layout=vbox("verticalLayout_3",
                                     rows(features) + [Spacer("verticalSpacer", True, 20, 40)]))
    failure_box = Widget("QGroupBox", "DeviceFailure", [("font", font9()), ("title", "设备故障")],
                         layout=vbox("verticalLayout_4",
                                     rows(failures) + [Spacer("verticalSpacer_2", True, 20, 40)]))
    fast = hbox("horizontalLayout", [
        Widget("QCheckBox", "FastFadeTimeEnable",
               [("font", font9()), ("text", "快速渐变时间:"), ("checked", False)]),
        Widget("QSpinBox", "FastFadeTimeText",
               [("font", font9())] + fixed_width(120)
               + [("alignment", Set("Qt::AlignCenter")), ("readOnly", True),
                  ("buttonSymbols", Enum("QAbstractSpinBox::NoButtons")),
                  ("specialValueText", "No Fade"), ("suffix", "ms"), ("minimum", 0),
                  ("maximum", 700), ("singleStep", 100), ("value", 0)]),
        Widget("QSlider", "FastFadeTimeSlider",
               [("minimumSize", Size(300, 0)), ("minimum", 0), ("maximum", 7), ("pageStep", 0),
                ("orientation", Enum("Qt::Horizontal")),
                ("tickPosition", Enum("QSlider::TicksAbove"))]),
        Spacer("horizontalSpacer", False, 40, 20),
    ])
    curve = vbox("verticalLayout", [
        Widget("QRadioButton", "CurveDimming",
               [("font", font9()), ("text", "非线性调光"), ("checked", True)]),
        Widget("QRadioButton", "LineDimming", [("font", font9()), ("text", "线性调光")]),
    ])
    top = vbox("verticalLayout_2", [fast, curve], 5)
    flags = hbox("horizontalLayout_29",
                 [feature_box, failure_box, Spacer("horizontalSpacer_2", False, 40, 20)])
    return form("DT6Device", 916, 589, vbox("verticalLayout_5", [top, flags]),
                [("font", Font(FAMILY))])


# --- DT7 ------------------------------------------------------------------------------

def dt7_device():
    rows = [("horizontalLayout", "label", "上行开通阈值:", "label_5", "horizontalSlider"),
            ("horizontalLayout_2", "label_2", "上行关断阈值:", "label_6", "horizontalSlider_2"),
            ("horizontalLayout_4", "label_4", "下行开通阈值:", "label_7", "horizontalSlider_4"),
            ("horizontalLayout_3", "label_3", "下行关断阈值:", "label_8", "horizontalSlider_3")]
    items = []
    for lay, cap_name, cap, val_name, slider in rows:
        items.append(hbox(lay, [
            label(cap_name, cap),
            Widget("QLabel", val_name,
                   [("font", font9())] + fixed_width(60)
                   + [("frameShape", Enum("QFrame::Box")),
                      ("frameShadow", Enum("QFrame::Raised")), ("text", "")]),
            Widget("QSlider", slider,
                   [("font", Font(FAMILY, 8)), ("orientation", Enum("Qt::Horizontal"))]),
        ]))

    def checks(spec):
        return [Widget("QCheckBox", name, [("font", font9()), ("text", text)])
                for name, text in spec]

    g1 = Widget("QGroupBox", "groupBox", [("font", font9()), ("title", "设备特征")],
                layout=vbox("verticalLayout", checks([
                    ("checkBox", "load error can be queried"),
                    ("checkBox_2", "adjustable thresholds"),
                    ("checkBox_3", "adjustable hold-off time"),
                    ("checkBox_4", "Reference system power supported"),
                    ("checkBox_9", "physical selection supported")])))
    g2 = Widget("QGroupBox", "groupBox_2", [("font", font9()), ("title", "开关状态")],
                layout=vbox("verticalLayout_2", checks([
                    ("checkBox_5", "load error detected"),
                    ("checkBox_6", "error detection in hold-off"),
                    ("checkBox_7", "last threshold acted upon"),
                    ("checkBox_8", "reference measurement failed")])))
    g3 = Widget("QGroupBox", "groupBox_3", [("font", Font(FAMILY)), ("title", "开关状态")],
                layout=vbox("verticalLayout_3", checks([
                    ("checkBox_10", "output is an electronic switch"),
                    ("checkBox_11", "output is a relay with default open contacts"),
                    ("checkBox_12", "output is a relay with default closed contacts"),
                    ("checkBox_13", "output has a transient suppressor"),
                    ("checkBox_14", "load inrush current limitation is integrated")])))
    items.append(hbox("horizontalLayout_5", [g1, g2]))
    items.append(g3)
    items.append(Spacer("verticalSpacer", True, 20, 40))
    return form("DT7Device", 881, 493, vbox("verticalLayout_4", items))


# --- DT8 ------------------------------------------------------------------------------

def dt8_device():
    check_style = (" QCheckBox{\n\tcolor: rgb(0, 0, 0);\n }\n QCheckBox::indicator {\n"
                   "     width: 20px;\n     height: 20px;\n }\n"
                   " QCheckBox::indicator:enabled:checked {\n"
                   "\timage: url(:/icon/checked.png);\n }\n"
                   " QCheckBox::indicator:enabled:unchecked {\n"
                   "\timage: url(:/icon/unchecked.png);\n }\n"
                   " QCheckBox::indicator:disabled:checked {\n"
                   "\timage: url(:/icon/disableChecked.png);\n }\n"
                   " QCheckBox::indicator:disabled:unchecked {\n"
                   "\timage: url(:/icon/disableUnchecked.png);\n }")
    n = [1]

    def status_rows(spec):
        out = []
        for cap_name, cap, val_name in spec:
            out.append(flag_row("statusRow_%d" % n[0], cap_name, cap, val_name, spacing=10))
            n[0] += 1
        return out

    gear = Widget("QGroupBox", "GearFeatures", [("font", font9()), ("title", "设备特征/状态")],
                  layout=vbox("verticalLayout", [
                      Widget("QCheckBox", "gearFeaturesStatusBit_0",
                             [("font", font9()), ("styleSheet", Raw(check_style)),
                              ("text", "自动激活"), ("checkable", True), ("checked", False)]),
                      Spacer("verticalSpacer", True, 20, 40)]))
    status = Widget("QGroupBox", "ColourStatus", [("font", font9()), ("title", "颜色状态")],
                    layout=vbox("verticalLayout_2", status_rows([
                        ("label", "色温Tc超限", "ColorStatus_1"),
                        ("label_2", "色温Tc激活", "ColorStatus_6")])
                        + [Spacer("verticalSpacer_2", True, 20, 40)]))
    types = Widget("QGroupBox", "ColourTypeFeatures", [("font", font9()), ("title", "颜色类型")],
                   layout=vbox("verticalLayout_3", status_rows([
                       ("label_4", "支持xy-coordinate", "ColourTypeFeaturesBit_0"),
                       ("label_5", "支持色温Tc", "ColourTypeFeaturesBit_1"),
                       ("label_6", "Primaries支持通道数", "ColourTypeFeaturesBit_2"),
                       ("label_7", "RGBWAF支持通道数", "ColourTypeFeaturesBit_5")])))

    def limit_row(frame, cap_name, cap, box_name, slider_name, k):
        return Widget("QFrame", frame, [("font", font9())],
                      layout=hbox("limitRow_%d" % k, [
                          label(cap_name, cap,
                                fixed_width(150)
                                + [("alignment",
                                    Set("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter"))]),
                          Widget("QSpinBox", box_name,
                                 [("minimumSize", Size(120, 30)),
                                  ("maximumSize", Size(120, 30)), ("font", font9()),
                                  ("alignment", Set("Qt::AlignCenter")),
                                  ("buttonSymbols", Enum("QAbstractSpinBox::NoButtons")),
                                  ("suffix", "K"), ("minimum", 1000), ("maximum", 20000),
                                  ("value", 1000)]),
                          Widget("QSlider", slider_name,
                                 [("minimumSize", Size(500, 0)), ("minimum", 50),
                                  ("maximum", 1000), ("singleStep", 1), ("pageStep", 0),
                                  ("value", 50), ("orientation", Enum("Qt::Horizontal"))]),
                          Spacer("horizontalSpacer_%d" % k, False, 40, 20),
                      ], margin=0))

    limits = Widget("QGroupBox", "groupBox_3", [("font", font9()), ("title", "系统参数")],
                    layout=vbox("verticalLayout_4", [
                        limit_row("ColorTempFrame_3", "label_50", "物理最暖色温:",
                                  "TcPHYWarmestLimitValue", "TcPHYWarmestLimitSlider", 1),
                        limit_row("ColorTempFrame_4", "label_51", "物理最冷色温:",
                                  "TcPHYCoolestLimitValue", "TcPHYCoolestLimitSlider", 2),
                        limit_row("ColorTempFrame", "label_48", "最暖色温:",
                                  "TcWarmestLimitValue", "TcWarmestLimitSlider", 3),
                        limit_row("ColorTempFrame_2", "label_49", "最冷色温:",
                                  "TcCoolestLimitValue", "TcCoolestLimitSlider", 4),
                    ]))
    top = hbox("horizontalLayout", [gear, status, types, Spacer("horizontalSpacer", False, 40, 20)])
    return form("DT8Device", 824, 434,
                vbox("verticalLayout_5", [top, limits, Spacer("verticalSpacer_3", True, 20, 40)]))


# --- luminaire information ------------------------------------------------------------

def lamp_infomation():
    left = Set("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter")
    g = []

    def cap(name, text, row):
        g.append((label(name, text, [("alignment", left)]), {"row": row, "column": 0}))

    def spin(name, lo, hi, row, col=1, suffix=None, prefix=None):
        props = [("minimumSize", Size(150, 0)), ("font", font9()),
                 ("specialValueText", "unknown")]
        if prefix is not None:
            props.append(("prefix", prefix))
        if suffix is not None:
            props.append(("suffix", suffix))
        props += [("minimum", lo), ("maximum", hi), ("value", lo)]
        g.append((Widget("QSpinBox", name, props), {"row": row, "column": col}))

    cap("label", "制造日期:", 0)
    spin("Year", -1, 99, 0)
    g.append((label("label_2", "年"), {"row": 0, "column": 2}))
    spin("Week", 0, 53, 0, col=3)
    g.append((label("label_3", "周", [("alignment", Set("Qt::AlignCenter"))]),
              {"row": 0, "column": 4}))
    g.append((Spacer("horizontalSpacer", False, 40, 20), {"row": 0, "column": 5, "colspan": 2}))
    cap("label_4", "标称输出功率(W)：", 1)
    spin("NomialInputPower", -1, 65534, 1, suffix="W")
    cap("label_5", "最小调光功率等级(W)：", 2)
    spin("MinDimLevelPower", -1, 65534, 2, suffix="W")
    cap("label_6", "标称最小交流电压(V):", 3)
    spin("NominalMinMainsVoltage", 89, 480, 3, suffix="V")
    cap("label_7", "标称最大交流电压(V):", 4)
    spin("NominalMaxMainsVoltage", 89, 480, 4, suffix="V")
    cap("label_8", "标称亮度输出(Lm):", 5)
    spin("NominalLightOutput", -1, 16777214, 5, suffix="Lm")
    cap("label_9", "显色指数(CRI):", 6)
    spin("CRI", -1, 100, 6)
    cap("label_10", "色温指数(CCT):", 7)
    spin("CCT", -1, 65535, 7, suffix="K")
    cap("label_11", "光源分布类型:", 8)
    spin("LightType", -1, 255, 8, prefix="Type")
    cap("label_12", "灯具颜色:", 9)
    g.append((Widget("QLineEdit", "LuminaireColor",
                     [("font", font9()), ("toolTip", "可保存24个ASCII字符"), ("maxLength", 24)]),
              {"row": 9, "column": 1, "colspan": 6}))
    cap("label_13", "灯具标识:", 10)
    g.append((Widget("QLineEdit", "LuminaireIdentification",
                     [("font", font9()), ("toolTip", "可保存32个ASCII字符"), ("maxLength", 60)]),
              {"row": 10, "column": 1, "colspan": 6}))
    g.append((Spacer("verticalSpacer", True, 20, 40), {"row": 11, "column": 0}))
    return form("LampInfomation", 906, 457, Layout("QGridLayout", "gridLayout", [], g),
                [("font", Font(FAMILY, 8))])


# --- bus power supply -----------------------------------------------------------------

CURRENT_STYLE = ("color: rgb(0, 0, 0);\nbackground-color: rgb(245, 245, 245);\n"
                 "border: 0px solid  rgb(107, 107, 107);\nborder-top:0px;\n"
                 "border-right:0px;\nborder-bottom:0px;")


def bus_power_supply():
    def current(name):
        return Widget("QLabel", name,
                      [("minimumSize", Size(100, 30)), ("maximumSize", Size(100, 16777215)),
                       ("styleSheet", Raw(CURRENT_STYLE)), ("frameShape", Enum("QFrame::NoFrame")),
                       ("text", ""), ("alignment", Set("Qt::AlignCenter"))])

    items = [
        Widget("QCheckBox", "BUSPowerStatus", [("text", "总线电源状态"), ("checked", False)]),
        hbox("horizontalLayout", [Widget("QLabel", "label_2",
                                         fixed_width(220) + [("text", "标称供电电流:")]),
                                  current("MinCurrent"),
                                  Spacer("horizontalSpacer", False, 40, 20)]),
        hbox("horizontalLayout_2", [Widget("QLabel", "label_3",
                                           fixed_width(220) + [("text", "最大供电电流:")]),
                                    current("MaxCurrent"),
                                    Spacer("horizontalSpacer_2", False, 40, 20)]),
        Spacer("verticalSpacer", True, 20, 40),
    ]
    return form("BusPowerSupply", 666, 352, vbox("verticalLayout", items),
                [("font", font9())])


# --- energy reporting -----------------------------------------------------------------

def energy_reporting():
    value_style = ("color: #393e46;\nborder: 4px solid #0092ca;\n"
                   "border-bottom-left-radius:0px;\nborder-bottom-right-radius:0px;")
    caption_style = ("background-color:#0092ca;\ncolor: rgb(255, 255, 255);\n"
                     "border-radius:0px;\nborder-bottom-left-radius:5px;\n"
                     "border-bottom-right-radius:5px;")

    def card(frame, lay, value_name, value_text, cap_name, cap):
        value = Widget("QLabel", value_name,
                       [("sizePolicy", SizePolicy("Expanding", "Preferred")), ("minimumSize", Size(150, 0)),
                        ("font", Font(FAMILY, 18, bold=False, kerning=True)),
                        ("styleSheet", Raw(value_style)), ("text", value_text),
                        ("alignment", Set("Qt::AlignCenter"))])
        caption = Widget("QLabel", cap_name,
                         [("sizePolicy", SizePolicy("Expanding", "Fixed")), ("minimumSize", Size(0, 40)),
                          ("font", Font(FAMILY, 12)), ("styleSheet", Raw(caption_style)),
                          ("text", cap), ("alignment", Set("Qt::AlignCenter"))])
        return Widget("QFrame", frame,
                      [("styleSheet", Raw("background-color: #eeeeee;\nborder-radius:5px;")),
                       ("frameShape", Enum("QFrame::StyledPanel")),
                       ("frameShadow", Enum("QFrame::Raised"))],
                      layout=vbox(lay, [value, caption], 0, 0))

    rows = [
        hbox("horizontalLayout", [
            card("frame", "verticalLayout", "ActiveEnergy", "0Wh", "label", "有功电能"),
            card("frame1", "verticalLayout_2", "ActivePower", "0W", "label_3", "有功功率")], 20),
        hbox("horizontalLayout_2", [
            card("frame2", "verticalLayout_3", "ApparentEnergy", "0Wh", "label_5", "视在电能"),
            card("frame_2", "verticalLayout_4", "ApparentPower", "0Wh", "label_7", "视在功率")],
            20),
        hbox("horizontalLayout_3", [
            card("frame_3", "verticalLayout_6", "LoadSideEnergy", "0Wh", "label_9", "负载侧电能"),
            card("frame_4", "verticalLayout_5", "LoadSidePower", "0Wh", "label_11", "负载侧功率")],
            20),
    ]
    auto = Widget("QCheckBox", "autoFlush",
                  [("font", Font(FAMILY, 12)),
                   ("styleSheet", Raw(" QCheckBox::indicator {\n     width: 20px;\n"
                                      "     height: 20px;\n }")),
                   ("text", "自动刷新"), ("iconSize", Size(32, 32)), ("checkable", True),
                   ("checked", False)])
    return form("EnergyReporting", 1457, 505, vbox("verticalLayout_7", [auto] + rows, 20, 10),
                [("font", Font(FAMILY, 8))])


# --- diagnostics and maintenance ------------------------------------------------------

def diagnostics_maintenance():
    left = Set("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter")
    value_props = [("minimumSize", Size(150, 30)), ("maximumSize", Size(150, 30)),
                   ("styleSheet", Raw(CURRENT_STYLE)), ("frameShape", Enum("QFrame::Box")),
                   ("frameShadow", Enum("QFrame::Sunken"))]

    def check_style(blank_enabled):
        # No picture while unticked: "none" rather than an empty url(), which has Qt try to
        # open a file without a name (and warn) for every box.
        enabled_unchecked = "image: none;" if blank_enabled else "image:none;"
        return ("QCheckBox{\n\tcolor:rgb(0,0,0)\n\n}\n QCheckBox::indicator {\n"
                "     width: 20px;\n     height: 20px;\n }\n"
                " QCheckBox::indicator:enabled:checked {\n\timage:url(:/icon/failure.png);\n }\n"
                " QCheckBox::indicator:enabled:unchecked {\n\t" + enabled_unchecked + "\n }\n"
                " QCheckBox::indicator:disabled:unchecked {\n\timage: none;\n }\n"
                " QCheckBox::indicator:disabled:checked {\n\timage:url(:/icon/failure.png);\n }")

    def value_row(lay, cap_name, cap, value, spacing=10):
        return hbox(lay, [label(cap_name, cap, [("alignment", left)]), value], spacing,
                    extra=[("leftMargin", 25)])

    def value_label(name, text):
        return label(name, text, value_props)

    def failure_row(lay, box_name, cap, cnt_name, light):
        props = [("enabled", False), ("font", font9())]
        if light:
            props.append(("minimumSize", Size(180, 0)))
        props += [("layoutDirection", Enum("Qt::LeftToRight")),
                  ("styleSheet", Raw(check_style(light))), ("text", cap), ("checked", False)]
        return hbox(lay, [Widget("QCheckBox", box_name, props), value_label(cnt_name, "0.9")],
                    10)

    resettable_props = [("minimumSize", Size(150, 30)), ("maximumSize", Size(150, 16777215)),
                        ("font", font9())]
    gear_rows = [
        value_row("horizontalLayout", "label", "运行时间:", value_label("GearOperatingTime", "12H")),
        value_row("horizontalLayout_2", "label_3", "启动次数:",
                  value_label("GearStartCounter", "12")),
        value_row("horizontalLayout_3", "label_5", "外部电源电压:",
                  value_label("GearMainsVoltage", "220V")),
        value_row("horizontalLayout_4", "label_7", "外部电源频率:",
                  value_label("GearMainsFreq", "50Hz")),
        value_row("horizontalLayout_5", "label_9", "功率因数:",
                  value_label("GearPowerFactor", "0.9")),
        value_row("horizontalLayout_12", "label_23", "当前温度:",
                  value_label("GearCurTemperature", "0.9")),
        value_row("horizontalLayout_13", "label_25", "输出电流占比:",
                  value_label("GearOutputCurrentPercent", "0.9")),
        failure_row("horizontalLayout_6", "GearOverallFailure", "整体故障:",
                    "GearOverallFailureCnt", False),
        failure_row("horizontalLayout_7", "GearExtMainUnderVoltage", "外部电源欠压:",
                    "GearExtMainUnderVoltageCnt", False),
        failure_row("horizontalLayout_8", "GearExtMainOverVoltage", "外部电源过压:",
                    "GearExtMainOverVoltageCnt", False),
        failure_row("horizontalLayout_9", "GearOutputPowerLimit", "输出功率限制:",
                    "GearOutputPowerLimitCnt", False),
        failure_row("horizontalLayout_10", "GearThermalDerating", "过热:",
                    "GearThermalDeratingCnt", False),
        failure_row("horizontalLayout_11", "GearThermalShutdown", "过热保护:",
                    "GearThermalShutdownCnt", False),
        Spacer("verticalSpacer", True, 20, 40),
    ]
    light_rows = [
        value_row("horizontalLayout_39", "label_77", "启动次数(可复位):",
                  Widget("QSpinBox", "LightStartResettableCnt",
                         resettable_props + [("minimum", 0), ("maximum", 999999999),
                                             ("value", 0)])),
        value_row("horizontalLayout_27", "label_53", "启动次数:",
                  value_label("LightStartCnt", "12")),
        value_row("horizontalLayout_28", "label_55", "工作时间(可复位):",
                  Widget("QDoubleSpinBox", "LightOntimeResettable",
                         resettable_props + [("prefix", ""), ("suffix", "H"), ("decimals", 1),
                                             ("minimum", 0.0), ("maximum", 1e28),
                                             ("singleStep", 0.5), ("value", 0.0)]),
                  spacing=0),
        value_row("horizontalLayout_29", "label_57", "工作时间:",
                  value_label("LightOntime", "50Hz")),
        value_row("horizontalLayout_30", "label_59", "电压:", value_label("LightVoltage", "0.9")),
        value_row("horizontalLayout_31", "label_61", "电流:", value_label("LightCurrent", "0.9")),
        value_row("horizontalLayout_37", "label_73", "当前温度:",
                  value_label("LightCurrentTemperature", "0.9")),
        failure_row("horizontalLayout_34", "LightOverFailure", "整体故障:",
                    "LightOverFailureCnt", True),
        failure_row("horizontalLayout_33", "LightShortCircuit", "短路:",
                    "LightShortCircuitCnt", True),
        failure_row("horizontalLayout_40", "LightOpenCircuit", "开路:",
                    "LightOpenCircuitCnt", True),
        failure_row("horizontalLayout_35", "LightThermalDerating", "过热:",
                    "LightThermalDeratingCnt", True),
        failure_row("horizontalLayout_41", "LightThermalShutdown", "过热保护:",
                    "LightThermalShutdownCnt", True),
        Spacer("verticalSpacer_2", True, 20, 40),
    ]

    def luminaire_row(lay, cap_name, cap, box_name, hi, suffix, k):
        return hbox(lay, [
            label(cap_name, cap, fixed_width(180) + [("alignment", left)]),
            Widget("QSpinBox", box_name,
                   [("minimumSize", Size(150, 30)), ("font", font9()), ("suffix", suffix),
                    ("minimum", 0), ("maximum", hi), ("value", 0)]),
            Spacer("horizontalSpacer_%d" % k, False, 40, 20),
        ], 10)

    luminaire_rows = [
        luminaire_row("horizontalLayout_49", "label_94", "灯具额定使用寿命:",
                      "LuminaireUsefulLife", 253, "000H", 2),
        luminaire_row("horizontalLayout_32", "label_56", "内部控制装置参考温度:",
                      "LuminaireInternalRefTemperature", 253, "", 3),
        luminaire_row("horizontalLayout_38", "label_64", "光源开关次数:",
                      "LuminaireStartCnt", 65533, "00", 4),
        Spacer("verticalSpacer_3", True, 20, 40),
    ]
    groups = hbox("horizontalLayout_36", [
        Widget("QGroupBox", "groupBox", [("font", font9()), ("title", "控制装置维护和诊断")],
               layout=vbox("verticalLayout", gear_rows, 5, 5)),
        # A single "&" in a group box title marks a shortcut; "&&" shows the character.
        Widget("QGroupBox", "groupBox_2", [("font", font9()), ("title", "光源的诊断&&维护")],
               layout=vbox("verticalLayout_2", light_rows, 5, 5)),
        Widget("QGroupBox", "groupBox_3", [("font", font9()), ("title", "灯具维护数据")],
               layout=vbox("verticalLayout_3", luminaire_rows)),
        Spacer("horizontalSpacer", False, 40, 20),
    ])
    return form("DiagnosticsMaintenance", 1135, 815,
                vbox("verticalLayout_4", [groups, Spacer("verticalSpacer_4", True, 20, 40)]),
                [("font", font9())])


FORMS = {
    "basicdevicepage.ui": basic_device_page,
    "dt6device.ui": dt6_device,
    "dt7device.ui": dt7_device,
    "dt8device.ui": dt8_device,
    "lampinfomation.ui": lamp_infomation,
    "buspowersupply.ui": bus_power_supply,
    "energyreporting.ui": energy_reporting,
    "diagnosticsmaintenance.ui": diagnostics_maintenance,
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms")
    os.makedirs(root, exist_ok=True)
    for name, build in FORMS.items():
        text = build()
        with open(os.path.join(root, name), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
