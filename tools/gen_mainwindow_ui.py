#!/usr/bin/env python3
"""Writes forms/mainwindow.ui, the main window's form.

The form is large and regular (rows of captions and inputs, framed tool rows), so it is
described here as nested calls and written out as Qt Designer XML; the build compiles the
generated file with uic. Run it from anywhere after changing the description:

    python3 tools/gen_mainwindow_ui.py
"""

import os
import sys
from xml.sax.saxutils import escape

from uiform import Enum, Font, Raw, Set, Size, font_parts, scalar_xml

# --------------------------------------------------------------------------------------------
# Property values


class Icon:
    def __init__(self, off, on=None):
        self.off, self.on = off, on


class Pixmap:
    def __init__(self, path):
        self.path = path


QRC = "../resources/resources.qrc"


def value_xml(v, ind):
    pad = " " * ind
    scalar = scalar_xml(v)
    if scalar is not None:
        return pad + scalar
    if isinstance(v, Size):
        return f"{pad}<size>\n{pad} <width>{v.w}</width>\n{pad} <height>{v.h}</height>\n{pad}</size>"
    if isinstance(v, Font):
        inner = "".join(f"\n{pad} {p}" for p in font_parts(v))
        return f"{pad}<font>{inner}\n{pad}</font>"
    if isinstance(v, Icon):
        s = f'{pad}<iconset resource="{QRC}">\n{pad} <normaloff>{escape(v.off)}</normaloff>'
        if v.on:
            s += f"\n{pad} <normalon>{escape(v.on)}</normalon>"
        return s + f"{escape(v.off)}</iconset>"
    if isinstance(v, Pixmap):
        return f'{pad}<pixmap resource="{QRC}">{escape(v.path)}</pixmap>'
    raise TypeError(f"unsupported property value {v!r}")


# Properties without a public setter; uic sets them through QObject::setProperty.
NON_STD_PROPS = {"sizeHint", "showDropIndicator"}


def props_xml(props, ind, tag="property"):
    out = []
    pad = " " * ind
    for name, v in props.items():
        stdset = ' stdset="0"' if name in NON_STD_PROPS and tag == "property" else ""
        out.append(f'{pad}<{tag} name="{name}"{stdset}>')
        out.append(value_xml(v, ind + 1))
        out.append(f"{pad}</{tag}>")
    return out


# --------------------------------------------------------------------------------------------
# Widgets, layouts and spacers


class Widget:
    def __init__(self, cls, name, layout=None, children=None, attrs=None, **props):
        self.cls, self.name = cls, name
        self.layout = layout
        self.children = children or []  # for containers without a layout (stacks, tabs...)
        self.attrs = attrs or {}
        self.props = props

    def xml(self, ind):
        pad = " " * ind
        out = [f'{pad}<widget class="{self.cls}" name="{self.name}">']
        out += props_xml(self.props, ind + 1)
        out += props_xml(self.attrs, ind + 1, tag="attribute")
        if self.layout is not None:
            out += self.layout.xml(ind + 1)
        for text in getattr(self, "items", []):
            out += [f"{pad} <item>", f'{pad}  <property name="text">', value_xml(text, ind + 3),
                    f"{pad}  </property>", f"{pad} </item>"]
        for c in self.children:
            out += c.xml(ind + 1)
        out.append(f"{pad}</widget>")
        return out


class Spacer:
    counter = {"h": 0, "v": 0}

    def __init__(self, horizontal=True, w=40, h=20, expanding=True, name=None):
        key = "h" if horizontal else "v"
        if name is None:
            Spacer.counter[key] += 1
            n = Spacer.counter[key]
            base = "horizontalSpacer" if horizontal else "verticalSpacer"
            name = base if n == 1 else f"{base}_{n}"
        self.name = name
        self.props = {"orientation": Enum("Qt::Horizontal" if horizontal else "Qt::Vertical")}
        if not expanding:
            self.props["sizeType"] = Enum("QSizePolicy::Fixed")
        self.props["sizeHint"] = Size(w, h)

    def xml(self, ind):
        pad = " " * ind
        return [f'{pad}<spacer name="{self.name}">'] + props_xml(self.props, ind + 1) + [
            f"{pad}</spacer>"
        ]


class Layout:
    counter = {}

    def __init__(self, cls, items, name=None, spacing=None, margins=None, rowStretch=None,
                 columnStretch=None, stretch=None, **props):
        if name is None:
            base = {"QHBoxLayout": "horizontalLayout", "QVBoxLayout": "verticalLayout",
                    "QGridLayout": "gridLayout"}[cls]
            n = Layout.counter.get(base, 0) + 1
            Layout.counter[base] = n
            name = base if n == 1 else f"{base}_{n}"
        self.cls, self.name, self.items = cls, name, items
        self.rowStretch = rowStretch
        self.stretch = stretch
        self.columnStretch = columnStretch
        self.props = dict(props)
        if spacing is not None:
            self.props["spacing"] = spacing
        if margins is not None:
            if isinstance(margins, int):
                margins = (margins,) * 4
            for side, m in zip(("left", "top", "right", "bottom"), margins):
                self.props[f"{side}Margin"] = m

    def xml(self, ind):
        pad = " " * ind
        stretch = f' rowstretch="{self.rowStretch}"' if self.rowStretch else ""
        if self.columnStretch:
            stretch += f' columnstretch="{self.columnStretch}"'
        if self.stretch:
            stretch += f' stretch="{self.stretch}"'

        out = [f'{pad}<layout class="{self.cls}" name="{self.name}"{stretch}>']
        out += props_xml(self.props, ind + 1)
        for it in self.items:
            if isinstance(it, tuple):  # grid cell: (item, row, column[, rowspan, colspan])
                item, row, col, *span = it
                rs, cs = (span + [1, 1])[:2] if span else (1, 1)
                extra = ""
                if rs != 1:
                    extra += f' rowspan="{rs}"'
                if cs != 1:
                    extra += f' colspan="{cs}"'
                out.append(f'{pad} <item row="{row}" column="{col}"{extra}>')
            else:
                item = it
                out.append(f"{pad} <item>")
            out += item.xml(ind + 2)
            out.append(f"{pad} </item>")
        out.append(f"{pad}</layout>")
        return out


def H(*items, **kw):
    return Layout("QHBoxLayout", list(items), **kw)


def V(*items, **kw):
    return Layout("QVBoxLayout", list(items), **kw)


def G(*cells, **kw):
    return Layout("QGridLayout", list(cells), **kw)


# --------------------------------------------------------------------------------------------
# Building blocks of this form

YAHEI = "微软雅黑"


def fixed(w, h):
    return {"minimumSize": Size(w, h), "maximumSize": Size(w, h)}


def at_least(w=0, h=0):
    return {"minimumSize": Size(w, h)}


def label(name, text, **props):
    return Widget("QLabel", name, text=text, **props)


def caption(name, text):
    """The small centred caption under a group of tool buttons."""
    return label(name, text, font=Font(pt=8), alignment=Set("Qt::AlignCenter"))


def vline(name):
    return Widget("QFrame", name, frameShape=Enum("QFrame::VLine"),
                  frameShadow=Enum("QFrame::Sunken"))


def hline(name):
    return Widget("QFrame", name, frameShape=Enum("QFrame::HLine"),
                  frameShadow=Enum("QFrame::Sunken"))


def combo(name, items, **props):
    w = Widget("QComboBox", name, **props)
    w.items = items
    return w


def spin(name, lo, hi, cls="QSpinBox", **props):
    p = {"alignment": Set("Qt::AlignCenter"), "minimum": lo, "maximum": hi}
    if cls == "QDoubleSpinBox":
        p["minimum"], p["maximum"] = float(lo), float(hi)
    p.update(props)
    return Widget(cls, name, **p)


def value_label(name, **props):
    """A read-only value of the device information: a disabled sunken box."""
    return Widget("QLabel", name, enabled=False, frameShape=Enum("QFrame::Box"),
                  frameShadow=Enum("QFrame::Sunken"),
                  styleSheet=Raw("color: rgb(63, 63, 63);"), text="", **props)


def tool_button(name, text, icon, icon_size, **props):
    return Widget("QToolButton", name, text=text, icon=Icon(icon),
                  iconSize=Size(icon_size, icon_size), **props)


def push(name, text, **props):
    return Widget("QPushButton", name, text=text, **props)


TOOLROW_STYLE = Raw(
    "QFrame#%s {\n"
    "  border: 1px solid #3e6b89;\n"
    "  border-left: 4px solid #3e6b89;\n"
    "  background-color: rgb(241, 241, 241);\n"
    "}")


class Page(Widget):
    """A page of a stacked or tab widget; tab pages carry their title as an attribute."""

    def __init__(self, name, layout=None, title=None, **props):
        attrs = {"title": title} if title is not None else None
        super().__init__("QWidget", name, layout=layout, attrs=attrs, **props)


# --------------------------------------------------------------------------------------------
# The form


def title_bar():
    window_button = ("QToolButton { border: none; background: transparent; }\n"
                     "QToolButton:hover, QToolButton:pressed { background-color: %s; }")
    return Widget(
        "QFrame", "TitleBarFrame",
        minimumSize=Size(0, 40), maximumSize=Size(16777215, 40),
        styleSheet=Raw("QFrame#TitleBarFrame { background-color: #3e4149; }"),
        layout=H(
            Widget("QToolButton", "TitleIcon", enabled=False, text="...",
                   icon=Icon(":/icon/SoftwareICO.png"), iconSize=Size(24, 24),
                   styleSheet=Raw("border: none; background: transparent;")),
            label("TitleText", "Tarvik Lumora", font=Font(YAHEI, 9, bold=True),
                  styleSheet=Raw("color: white;")),
            Spacer(),
            label("ProjectName", "新建项目", styleSheet=Raw("color: white;")),
            Spacer(),
            H(
                Widget("QToolButton", "MinButton", icon=Icon(":/icon/Min.png"),
                       iconSize=Size(16, 16), text="",
                       styleSheet=Raw(window_button % "rgba(255, 255, 255, 50)"), **fixed(40, 40)),
                Widget("QToolButton", "MaxButton", icon=Icon(":/icon/Max.png"),
                       iconSize=Size(16, 16), text="",
                       styleSheet=Raw(window_button % "rgba(255, 255, 255, 50)"), **fixed(40, 40)),
                Widget("QToolButton", "CloseButton", icon=Icon(":/icon/Close.png"),
                       iconSize=Size(16, 16), text="",
                       styleSheet=Raw(window_button % "#f0112b"), **fixed(40, 40)),
                spacing=0, name="WindowButtonsLayout"),
            spacing=5, margins=(5, 0, 0, 2), name="TitleBarLayout"))


def tool_bar():
    page_button = dict(checkable=True, autoExclusive=True, minimumSize=Size(120, 35),
                       maximumSize=Size(16777215, 35))
    page_style = Raw("QWidget#%s { background-color: white; }")
    manage = Page(
        "DeviceManagePage", styleSheet=Raw(page_style.text % "DeviceManagePage"),
        layout=H(
            V(
                H(
                    Widget("QToolButton", "ProjectSaveButton", icon=Icon(":/icon/save.png"),
                           iconSize=Size(32, 32), popupMode=Enum("QToolButton::MenuButtonPopup"),
                           toolButtonStyle=Enum("Qt::ToolButtonIconOnly"), autoRaise=True,
                           toolTip="保存", shortcut="Ctrl+S",
                           minimumSize=Size(50, 40), maximumSize=Size(650, 40)),
                    vline("line_2"),
                    Widget("QToolButton", "ProjectImportButton", icon=Icon(":/icon/import.png"),
                           iconSize=Size(32, 32), toolButtonStyle=Enum("Qt::ToolButtonIconOnly"),
                           autoRaise=True, toolTip="导入", shortcut="Ctrl+O",
                           **fixed(40, 40)),
                    spacing=2),
                caption("label_6", "工程数据"), spacing=0),
            vline("line_8"),
            V(
                Widget("QToolButton", "QuickDimming", icon=Icon(":/icon/dimming.png"),
                       iconSize=Size(32, 32), toolButtonStyle=Enum("Qt::ToolButtonIconOnly"),
                       autoRaise=True, toolTip="快捷调光",
                       minimumSize=Size(40, 40), maximumSize=Size(16777215, 40)),
                caption("label_7", "快捷调光"), spacing=0),
            vline("line"),
            V(
                Widget("QCheckBox", "AutoLoading", text="自动加载", checked=True),
                caption("label_15", "参数加载方式"), spacing=0),
            vline("line_25"),
            Spacer(),
            Widget("QLabel", "label", text="", pixmap=Pixmap(":/icon/tarvik.png")),
            spacing=10, margins=2))
    debug = Page(
        "DeviceDebugPage", styleSheet=Raw(page_style.text % "DeviceDebugPage"),
        layout=H(
            V(
                H(
                    Widget("QToolButton", "InstructionSEQ_Save", icon=Icon(":/icon/save.png"),
                           iconSize=Size(32, 32), popupMode=Enum("QToolButton::MenuButtonPopup"),
                           toolButtonStyle=Enum("Qt::ToolButtonIconOnly"), autoRaise=True,
                           toolTip="保存", minimumSize=Size(50, 40)),
                    vline("line_4"),
                    Widget("QToolButton", "InstructionSEQ_Load", icon=Icon(":/icon/import.png"),
                           iconSize=Size(32, 32), toolButtonStyle=Enum("Qt::ToolButtonIconOnly"),
                           autoRaise=True, toolTip="打开", minimumSize=Size(40, 40)),
                    spacing=2),
                caption("label_8", "指令序列"), spacing=0),
            vline("line_10"),
            V(
                Widget("QToolButton", "BankToolButton", checkable=True,
                       icon=Icon(":/icon/BANKData.png"), iconSize=Size(26, 26),
                       toolButtonStyle=Enum("Qt::ToolButtonIconOnly"), autoRaise=True,
                       toolTip="BANK", minimumSize=Size(40, 40)),
                caption("label_16", "BANK"), spacing=0),
            vline("line_22"),
            Spacer(),
            Widget("QLabel", "label_2", text="", pixmap=Pixmap(":/icon/tarvik.png")),
            spacing=10, margins=2))
    return Widget(
        "QFrame", "ToolBarBackground", font=Font("等线", 8),
        styleSheet=Raw(
            "QFrame#ToolBarBackground { background-color: #444f5a; }\n"
            "QFrame#ToolBarBackground QPushButton, QFrame#ToolBarBackground QToolButton#ToolBar_language {\n"
            "  background: transparent; color: white; border: none; padding: 0 10px;\n"
            "}\n"
            "QFrame#ToolBarBackground QPushButton:hover, QFrame#ToolBarBackground QPushButton:pressed,\n"
            "QFrame#ToolBarBackground QToolButton#ToolBar_language:hover,\n"
            "QFrame#ToolBarBackground QToolButton#ToolBar_language:pressed {\n"
            "  background-color: rgba(255, 255, 255, 50);\n"
            "}\n"
            "QFrame#ToolBarBackground QPushButton:checked {\n"
            "  background-color: white; color: rgb(0, 150, 255);\n"
            "}\n"
            "QToolButton#ToolBar_language::menu-button { background: transparent; border: none; }"),
        layout=V(
            H(
                push("ToolBar_device", "设备管理", checked=True, **page_button),
                push("ToolBar_debug", "调试工具", checked=False, **page_button),
                Spacer(),
                Widget("QFrame", "horizontalFrame", minimumSize=Size(100, 0), layout=H(
                    Widget("QToolButton", "ToolBar_language", icon=Icon(":/icon/language.png"),
                           iconSize=Size(20, 20), popupMode=Enum("QToolButton::MenuButtonPopup"),
                           toolTip="语言", minimumSize=Size(50, 35)),
                    push("ToolBar_help", "", icon=Icon(":/icon/help.png"), iconSize=Size(20, 20),
                         toolTip="帮助", minimumSize=Size(30, 35)),
                    push("ToolBar_about", "", icon=Icon(":/icon/about.png"),
                         iconSize=Size(20, 20), toolTip="关于", minimumSize=Size(30, 35)),
                    spacing=3, margins=0)),
                spacing=0),
            Widget("QStackedWidget", "ToolPage", maximumSize=Size(16777215, 70),
                   currentIndex=0, children=[manage, debug]),
            spacing=0, margins=0))


def tree_frame():
    tree = Widget(
        "TreeView", "treeView", minimumSize=Size(150, 0), frameShape=Enum("QFrame::NoFrame"),
        mouseTracking=True, focusPolicy=Enum("Qt::ClickFocus"),
        contextMenuPolicy=Enum("Qt::CustomContextMenu"), acceptDrops=True,
        styleSheet=Raw(
            "QTreeView::item:hover, QTreeView::item:selected:active,\n"
            "QTreeView::item:selected:!active {\n"
            "  background-color: rgb(197, 197, 197); color: black;\n"
            "}"),
        autoExpandDelay=100, dragEnabled=True, dragDropMode=Enum("QAbstractItemView::InternalMove"),
        defaultDropAction=Enum("Qt::CopyAction"), showDropIndicator=True,
        selectionMode=Enum("QAbstractItemView::SingleSelection"), iconSize=Size(24, 24),
        indentation=15, rootIsDecorated=True, uniformRowHeights=True, animated=False,
        wordWrap=False, headerHidden=True, expandsOnDoubleClick=False,
        attrs={"headerVisible": False, "headerCascadingSectionResizes": False,
               "headerMinimumSectionSize": 32, "headerDefaultSectionSize": 32,
               "headerHighlightSections": False})
    return Widget(
        "QFrame", "DeviceTreeFrame", frameShape=Enum("QFrame::Box"),
        layout=V(
            label("label_17", "工程节点", minimumSize=Size(0, 30), font=Font(bold=False),
                  styleSheet=Raw("background-color: #f5f5f5; padding-left: 2px;")),
            tree, spacing=0, margins=0))


def device_list_page():
    device_info = Widget(
        "QGroupBox", "DeviceInfo", title="设备信息",
        layout=H(
            Widget("QLabel", "DevicePng", text="", frameShape=Enum("QFrame::Box"),
                   scaledContents=True, margin=5, **fixed(120, 160)),
            Widget("QFrame", "frame", layout=V(
                label("label_22", "名称:", minimumSize=Size(0, 30)),
                label("label_36", "制造商:", minimumSize=Size(0, 30)),
                label("label_24", "固件版本:", minimumSize=Size(0, 30)),
                Spacer(horizontal=False), spacing=5, margins=0)),
            Widget("QFrame", "frame1", layout=V(
                label("label_23", "Pelkin", frameShape=Enum("QFrame::Box"),
                      frameShadow=Enum("QFrame::Sunken"), minimumSize=Size(120, 30)),
                label("label_38", "Tarvik", frameShape=Enum("QFrame::Box"),
                      frameShadow=Enum("QFrame::Sunken"), minimumSize=Size(120, 30)),
                label("DeviceFirmwareVersion", "v1.0.0", frameShape=Enum("QFrame::Box"),
                      frameShadow=Enum("QFrame::Sunken"), minimumSize=Size(120, 30)),
                Spacer(horizontal=False), spacing=5, margins=0)),
            spacing=5, margins=5))
    search = Widget(
        "QGroupBox", "DeviceSearchGroupBox", title="设备搜索",
        maximumSize=Size(16777215, 202),
        layout=V(
            combo("SearchMode", ["扩展搜索", "仅搜索设备", "重新分配地址(所有设备)"],
                  minimumSize=Size(270, 30)),
            H(
                Widget("QCheckBox", "DeviceIdentify", text="设备识别", checked=False),
                Widget("QCheckBox", "ParamReset", text="参数重置", checked=False),
                spacing=5),
            hline("line_3"),
            Widget("QToolButton", "StartFind_btn", icon=Icon(":/icon/search.png"),
                   iconSize=Size(32, 32), toolButtonStyle=Enum("Qt::ToolButtonIconOnly"),
                   toolTip="开始搜索", minimumSize=Size(270, 50)),
            spacing=5, margins=5))
    table = Widget(
        "TableView", "DeviceTable", font=Font(pt=8), mouseTracking=True,
        contextMenuPolicy=Enum("Qt::CustomContextMenu"), frameShape=Enum("QFrame::Box"),
        sizeAdjustPolicy=Enum("QAbstractScrollArea::AdjustToContentsOnFirstShow"),
        editTriggers=Set("QAbstractItemView::DoubleClicked"), tabKeyNavigation=False,
        showDropIndicator=False, dragEnabled=False,
        dragDropMode=Enum("QAbstractItemView::NoDragDrop"),
        selectionMode=Enum("QAbstractItemView::SingleSelection"),
        selectionBehavior=Enum("QAbstractItemView::SelectRows"), iconSize=Size(32, 32),
        textElideMode=Enum("Qt::ElideMiddle"), gridStyle=Enum("Qt::SolidLine"),
        attrs={"horizontalHeaderVisible": False,
               "horizontalHeaderCascadingSectionResizes": True,
               "horizontalHeaderMinimumSectionSize": 40,
               "horizontalHeaderHighlightSections": False,
               "horizontalHeaderStretchLastSection": True,
               "verticalHeaderVisible": False,
               "verticalHeaderCascadingSectionResizes": True,
               "verticalHeaderMinimumSectionSize": 40,
               "verticalHeaderDefaultSectionSize": 40,
               "verticalHeaderHighlightSections": False})
    locate = Widget(
        "QGroupBox", "groupBox_2", title="设备定位",
        layout=V(
            H(
                push("StartPosiniton_btn", "开始", checkable=True,
                     icon=Icon(":/icon/start.png", ":/icon/pause.png"), iconSize=Size(18, 18),
                     minimumSize=Size(80, 30)),
                label("label_5", "闪烁周期:"),
                spin("IntervalTime", 1, 120, suffix="S",
                     buttonSymbols=Enum("QAbstractSpinBox::PlusMinus"),
                     minimumSize=Size(100, 30)),
                Widget("QFrame", "DeviceListFilter", minimumSize=Size(0, 30),
                       maximumSize=Size(16777215, 30),
                       styleSheet=Raw("QFrame#DeviceListFilter { background-color: #f5f5f5; }"),
                       layout=H(
                           combo("FilterItemSelect", ["名称", "地址", "GTIN", "SN", "设备类型"],
                                 minimumSize=Size(100, 0)),
                           Widget("QLineEdit", "FilterKey"),
                           spacing=10, margins=0)),
                spacing=5),
            table, spacing=5, margins=5, stretch="0,1"))
    return Page(
        "deviceListPage",
        styleSheet=Raw("QWidget#deviceListPage { background-color: rgb(250, 250, 250); }"),
        layout=V(
            H(device_info, search, Spacer(), spacing=10),
            locate, spacing=5, margins=5, stretch="0,1"))


def device_page():
    def rw(name, text):
        return push(name, text, minimumSize=Size(45, 0))

    info = Widget(
        "QGroupBox", "DeviceInfomation", title="设备信息",
        layout=V(
            G(
                (label("DeviceShortAddressSelect_label", "短地址:"), 0, 0),
                (combo("DeviceShortAddressSelect", [], editable=False,
                       insertPolicy=Enum("QComboBox::NoInsert")), 0, 1),
                (push("Save_ShortAddress", "设置", enabled=False, minimumSize=Size(45, 0)),
                 0, 2, 1, 2),
                (label("DeviceType_label", "设备类型:"), 3, 0),
                (value_label("DeviceType", focusPolicy=Enum("Qt::ClickFocus")), 3, 1, 1, 6),
                (label("DALIVersion_label", "DALI版本:"), 3, 7),
                (value_label("DALIVersion", minimumSize=Size(100, 30)), 3, 8),
                (label("OEM_IdentifyNumber_label", "OEM SN:"), 4, 0),
                (Widget("QLineEdit", "OEM_IdentifyNumber", maxLength=20), 4, 1),
                (rw("OENSN_Read", "读"), 4, 2),
                (rw("OENSN_Write", "写"), 4, 3),
                (Widget("QCheckBox", "OEM_IdentifyNumber_inc", text="自增"), 4, 4),
                (label("IdentifyNumber_label", "SN:"), 4, 5),
                (value_label("IdentifyNumber"), 4, 6),
                (label("HardwareVersion_label", "硬件版本:"), 4, 7),
                (value_label("HardwareVersion", minimumSize=Size(100, 30)), 4, 8),
                (label("OEM_GTIN_label", "OEM GTIN:"), 5, 0),
                (Widget("QLineEdit", "OEM_GTIN", maxLength=15,
                        inputMethodHints=Set("Qt::ImhPreferNumbers")), 5, 1),
                (rw("OEMGTIN_Read", "读"), 5, 2),
                (rw("OEMGTIN_Write", "写"), 5, 3),
                (label("GTIN_Label", "GTIN:"), 5, 5),
                (value_label("GTIN"), 5, 6),
                (label("FirmwareVersion_label", "固件版本:"), 5, 7),
                (value_label("FirmwareVersion", minimumSize=Size(100, 30)), 5, 8),
                spacing=5, name="DeviceInfomationGrid", columnStretch="0,2,0,0,0,0,2,0,1"),
            spacing=5, margins=5))

    group_cells = []
    for n in range(16):
        b = push(f"GroupButton_{n}", f"G{n}", checkable=True, checked=False,
                 autoExclusive=False, minimumSize=Size(45, 0))
        group_cells.append((b, n // 8, n % 8))
    groups = Widget("QGroupBox", "DeviceGroupButtons", title="设备分组",
                    layout=G(*group_cells, spacing=5, margins=5, rowStretch="1,0",
                             name="DeviceGroupButtonsGrid"))

    def dim_button(name, text, **props):
        return push(name, text, minimumSize=Size(75, 0), **props)

    repeat = dict(autoRepeat=True, autoRepeatDelay=50, autoRepeatInterval=50)
    dimming = Widget(
        "QGroupBox", "LightDimmingSettingFrame", title="灯光设置",
        maximumSize=Size(16777215, 105),
        layout=G(
            (dim_button("DimmingUP", "调亮", **repeat), 0, 0),
            (dim_button("DimmingDown", "调暗", **repeat), 1, 0),
            (dim_button("MaxLightLevel", "最大亮度"), 0, 1),
            (dim_button("MinLightLevel", "最小亮度"), 1, 1),
            (dim_button("OFF", "关"), 0, 3, 2, 1),
            (dim_button("LightAndTcAuto", "激活模式", checkable=True, checked=False), 0, 4, 2, 1),
            (label("LightValue_label", "亮度:"), 0, 5),
            (spin("LightValue", 0, 100, cls="QDoubleSpinBox", value=0.0, suffix="%",
                  buttonSymbols=Enum("QAbstractSpinBox::NoButtons"), readOnly=False,
                  minimumSize=Size(150, 0)), 0, 6),
            (Widget("QSlider", "LightSlider", orientation=Enum("Qt::Horizontal"), minimum=0,
                    maximum=254, pageStep=0, minimumSize=Size(250, 0)), 0, 7),
            (label("ColorTempValue_label", "色温:"), 1, 5),
            (spin("ColorTempValue", 1000, 20000, value=1000, suffix="K",
                  buttonSymbols=Enum("QAbstractSpinBox::NoButtons"),
                  inputMethodHints=Set("Qt::ImhFormattedNumbersOnly"),
                  minimumSize=Size(150, 0)), 1, 6),
            (Widget("QSlider", "ColorTempSlider", orientation=Enum("Qt::Horizontal"),
                    minimum=50, maximum=10000, value=50, pageStep=0,
                    minimumSize=Size(250, 0)), 1, 7),
            margins=5, name="LightDimmingGrid"))

    single = Widget(
        "QFrame", "SingleDeviceParameterOper",
        styleSheet=Raw("QFrame#SingleDeviceParameterOper {\n"
                       "  border-top: 4px solid #3e6b89;\n"
                       "  background-color: rgb(250, 250, 250);\n"
                       "}"),
        layout=V(
            Widget("QFrame", "SingleReadWriteFrame", minimumSize=Size(0, 35), layout=H(
                tool_button("SingleParamUpdate", "刷新", ":/icon/load.png", 24,
                            toolButtonStyle=Enum("Qt::ToolButtonTextBesideIcon"),
                            minimumSize=Size(80, 0)),
                tool_button("SingleParamWrite", "写入", ":/icon/download.png", 24,
                            toolButtonStyle=Enum("Qt::ToolButtonTextBesideIcon"),
                            minimumSize=Size(80, 0)),
                Spacer(), spacing=5, margins=0)),
            Widget("QTabWidget", "DevicePages", tabPosition=Enum("QTabWidget::North"),
                   usesScrollButtons=True, tabsClosable=False, movable=False,
                   iconSize=Size(32, 32), focusPolicy=Enum("Qt::ClickFocus"), currentIndex=-1),
            Widget("QFrame", "AddressingFrame_2", layout=H(name="AddressingFrame_2Layout")),
            spacing=5, margins=(0, 5, 0, 5)))

    head_button = dict(toolButtonStyle=Enum("Qt::ToolButtonTextBesideIcon"))
    return Page("DevicePage", layout=G(
        (Widget(
            "QFrame", "DeviceParameterOper", font=Font(pt=8),
            styleSheet=Raw("QFrame#DeviceParameterOper {\n"
                           "  border: 1px solid #3e6b89;\n"
                           "  border-top: 4px solid #3e6b89;\n"
                           "  background-color: rgb(250, 250, 250);\n"
                           "}"),
            layout=V(
                H(
                    tool_button("ParamUpdate", "全局刷新", ":/icon/load.png", 24, **head_button),
                    tool_button("ParamWrite", "全局写入", ":/icon/download.png", 24,
                                **head_button),
                    tool_button("RestoreFactory", "恢复出厂", ":/icon/reset.png", 24,
                                **head_button),
                    Spacer(),
                    Widget("QFrame", "AddressingFrame", layout=H(
                        Widget("QFrame", "AddressingSelectFrame", **{
                            "minimumSize": Size(0, 35), "maximumSize": Size(16777215, 35)},
                            layout=H(
                                label("label_26", "寻址方式:"),
                                combo("AddressingMethodSelect",
                                      ["短地址寻址", "组地址寻址", "寻址无短地址设备", "广播寻址"],
                                      minimumSize=Size(0, 30), maximumSize=Size(16777215, 30)),
                                spacing=5, margins=0)),
                        Widget("QFrame", "DeviceAddressSelectFrame", **{
                            "minimumSize": Size(0, 35), "maximumSize": Size(16777215, 35)},
                            layout=H(
                                label("label_28", "地址:"),
                                spin("DeviceAddressSelect", 0, 63, minimumSize=Size(100, 30)),
                                spacing=5, margins=0)),
                        spacing=5, margins=0)),
                    spacing=5),
                Widget("QScrollArea", "scrollArea", frameShape=Enum("QFrame::NoFrame"),
                       widgetResizable=True,
                       styleSheet=Raw("QScrollArea#scrollArea, QWidget#scrollAreaWidgetContents"
                                      " { background-color: white; }"),
                       children=[Widget(
                           "QWidget", "scrollAreaWidgetContents",
                           layout=V(info, H(groups, dimming, spacing=5), single,
                                    spacing=5, margins=0, stretch="0,0,1"))]),
                spacing=5, margins=5, stretch="0,1")), 0, 0),
        spacing=0, margins=0))


def instructions_page():
    def edit_button(name, icon, **props):
        return Widget("QToolButton", name, text="开始执行", icon=Icon(icon), iconSize=Size(20, 24),
                      toolButtonStyle=Enum("Qt::ToolButtonIconOnly"), autoRaise=True,
                      **fixed(40, 40), **props)

    step_style = dict(toolButtonStyle=Enum("Qt::ToolButtonTextBesideIcon"),
                      iconSize=Size(16, 16), autoRepeat=True, autoRepeatDelay=500,
                      autoRepeatInterval=50, minimumSize=Size(90, 30),
                      maximumSize=Size(16777215, 40))
    seq = Widget(
        "QFrame", "InstructionSeq", styleSheet=Raw(TOOLROW_STYLE.text % "InstructionSeq"),
        layout=H(
            Widget("QFrame", "InstructionManage"),
            Widget("QToolButton", "StepExecute", text="单步执行", enabled=False,
                   icon=Icon(":/icon/oneStep.png"), **step_style),
            vline("line_18"),
            Widget("QToolButton", "LoopExecute", text="开始执行", enabled=False, checkable=True,
                   icon=Icon(":/icon/once.png"), **step_style),
            vline("line_20"),
            label("label_10", "循环计数:"),
            spin("ExecuteCount", 0, 1000, singleStep=1, value=5, specialValueText="无限",
                 font=Font("Calibri", 9), minimumSize=Size(120, 30)),
            Spacer(), spacing=5, margins=2))
    move_repeat = dict(autoRepeat=True, autoRepeatDelay=500, autoRepeatInterval=50)
    edit = Widget(
        "QFrame", "InstructionEdit", styleSheet=Raw(TOOLROW_STYLE.text % "InstructionEdit"),
        layout=H(
            edit_button("AddInstruction", ":/icon/add.png"),
            vline("line_6"),
            edit_button("EditInstruction", ":/icon/Edit.png", enabled=False),
            vline("line_7"),
            edit_button("DownMoveInstruction", ":/icon/down .png", enabled=False, **move_repeat),
            vline("line_9"),
            edit_button("UpMoveInstruction", ":/icon/up.png", enabled=False, **move_repeat),
            vline("line_11"),
            edit_button("RemoveInstruction", ":/icon/delete.png", enabled=False),
            vline("line_12"),
            edit_button("ClearInstructions", ":/icon/clear.png"),
            vline("line_15"),
            Spacer(), spacing=0, margins=2))
    table = Widget(
        "InstructionsTable", "InstructionTableView", frameShape=Enum("QFrame::Box"),
        font=Font(pt=8), autoFillBackground=True, alternatingRowColors=True,
        styleSheet=Raw("QTableView {\n"
                       "  background-color: white;\n"
                       "  alternate-background-color: rgb(238, 238, 238);\n"
                       "  selection-background-color: #0096FF;\n"
                       "  selection-color: white;\n"
                       "}"),
        selectionMode=Enum("QAbstractItemView::SingleSelection"),
        selectionBehavior=Enum("QAbstractItemView::SelectRows"),
        horizontalScrollMode=Enum("QAbstractItemView::ScrollPerItem"),
        gridStyle=Enum("Qt::SolidLine"),
        attrs={"horizontalHeaderCascadingSectionResizes": True,
               "horizontalHeaderHighlightSections": False,
               "horizontalHeaderStretchLastSection": False,
               "verticalHeaderVisible": False,
               "verticalHeaderMinimumSectionSize": 25,
               "verticalHeaderDefaultSectionSize": 25})

    def row(*items):
        return H(*items, spacing=5, margins=0)

    fixed_w = lambda w: {"minimumSize": Size(w, 0), "maximumSize": Size(w, 16777215)}  # noqa
    hexspin = dict(displayIntegerBase=16, buttonSymbols=Enum("QAbstractSpinBox::NoButtons"))
    # Command names run to some thirty capitals: the choosers ask for room for most of them.
    name_room = dict(sizeAdjustPolicy=Enum("QComboBox::AdjustToMinimumContentsLengthWithIcon"),
                     minimumContentsLength=36)
    tab16 = Page(
        "tab", title="DALI指令-16Bit", styleSheet=Raw("QWidget#tab { background: transparent; }"),
        layout=V(
            row(label("label_30", "设备类型:", **fixed_w(120)),
                combo("ControlGearSelect", ["Standard", "LED module(DT6)", "Colour control(DT8)"],
                      minimumSize=Size(0, 30))),
            row(label("label_31", "指令(HEX):", **fixed_w(120)),
                spin("Instruction102Code", 0, 65535, readOnly=True, **hexspin, **fixed_w(100)),
                combo("Instructions102Select", [], editable=True,
                      insertPolicy=Enum("QComboBox::NoInsert"), minimumSize=Size(0, 30),
                      maximumSize=Size(16777215, 30), **name_room)),
            Widget("QFrame", "LightDimgFrame", layout=row(
                label("label_42", "亮度：", **fixed_w(120)),
                spin("LightValue_2", 0, 100, cls="QDoubleSpinBox", suffix="%",
                     buttonSymbols=Enum("QAbstractSpinBox::NoButtons"),
                     stepType=Enum("QAbstractSpinBox::AdaptiveDecimalStepType"),
                     **fixed(100, 30)),
                Widget("QSlider", "LightSlider_2", orientation=Enum("Qt::Horizontal"),
                       minimum=0, maximum=254, tickPosition=Enum("QSlider::NoTicks")))),
            Spacer(horizontal=False), spacing=5, margins=5))
    tab24 = Page(
        "tab_2", title="DALI指令-24Bit",
        styleSheet=Raw("QWidget#tab_2 { background: transparent; }"),
        layout=V(
            row(label("label_57", "设备类型:", **fixed_w(125)),
                combo("InputDeviceSelect",
                      ["Standard", "Input devices-Push buttons",
                       "Input devices-Absolute input devices", "Input devices-Occupancy sensor",
                       "Input  devices-Light sensor"], minimumSize=Size(0, 30))),
            row(label("label_53", "指令(HEX):", **fixed_w(125)),
                spin("Instruction103Code", 0, 429496729, readOnly=True, keyboardTracking=False,
                     maximumSize=Size(100, 16777215), **hexspin),
                combo("Instructions103Select", [], editable=True,
                      insertPolicy=Enum("QComboBox::NoInsert"), minimumSize=Size(0, 30),
                      **name_room)),
            Widget("QFrame", "InstanceSettingFrame", layout=row(
                Widget("QFrame", "InstanceAddressingFrame", layout=row(
                    label("label_54", "实例寻址:"),
                    combo("InstanceAddressingSelect",
                          ["Instance number", "Instance group", "Instance type",
                           "Feature on instance number level", "Feature on instance group level",
                           "Feature on instance type level",
                           "Feature on instance broadcast level", "Instance broadcast",
                           "Feature on device level"],
                          editable=False, maxVisibleItems=10, minimumSize=Size(0, 30)))),
                Widget("QFrame", "InstanceNumberFrame", layout=row(
                    label("label_55", "实例号：",
                          alignment=Set("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter")),
                    combo("InstanceNumber", [str(i) for i in range(32)], editable=True,
                          insertPolicy=Enum("QComboBox::NoInsert"), maxVisibleItems=10,
                          minimumSize=Size(120, 30), maximumSize=Size(120, 30)))))),
            Spacer(horizontal=False), spacing=5, margins=5))

    def dtr_frame(n):
        return Widget("QFrame", f"DTR{n}Frame", layout=row(
            Widget("QCheckBox", f"DTR{n}Checked", text=f"DTR{n}", checked=False,
                   **fixed_w(120)),
            spin(f"DTR{n}Input", 0, 255, enabled=True, minimumSize=Size(0, 30), **hexspin)))

    options = Widget(
        "QScrollArea", "scrollArea_2", widgetResizable=True,
        children=[Widget("QWidget", "scrollAreaWidgetContents_2", layout=V(
            row(Spacer(), Widget("QCheckBox", "Retransfer", text="发送两次", checked=False)),
            hline("line_16"),
            Widget("QFrame", "InstructionParamFrame", layout=row(
                label("label_32", "操作码:", **fixed_w(120)),
                spin("InstructionParam", 0, 255, value=0, prefix="0x", minimumSize=Size(0, 30),
                     **hexspin))),
            dtr_frame(0), dtr_frame(1), dtr_frame(2),
            row(label("label_35", "发送间隔:", **fixed_w(120)),
                spin("SendDelay", 0, 999999999, suffix="ms", minimumSize=Size(0, 30))),
            Spacer(horizontal=False),
            Widget("QGroupBox", "groupBox_24", title="单指令发送", layout=V(
                row(label("label_37", "应答:", **fixed_w(80)),
                    spin("InstructionACK", -1, 255, value=-1, readOnly=True, enabled=False,
                         specialValueText="No answer", minimumSize=Size(0, 30), **hexspin)),
                push("SendInstructionButton", "发送", minimumSize=Size(0, 50)),
                spacing=5, margins=5)),
            spacing=5, margins=5))])

    settings = Widget(
        "QFrame", "InstructSettingFrame", maximumSize=Size(750, 16777215),
        styleSheet=Raw("QFrame#InstructSettingFrame {\n"
                       "  border-left: 1px solid #3e6b89;\n"
                       "  background-color: rgb(243, 243, 243);\n"
                       "}"),
        layout=V(
            Widget("QGroupBox", "AddressingSettingFrame", title="指令寻址", layout=H(
                Widget("QFrame", "MethodSelectFrame_2", layout=row(
                    label("label_27", "寻址方式:", minimumSize=Size(100, 0)),
                    combo("AddressingSelect",
                          ["短地址寻址", "组地址寻址", "寻址无短地址设备", "广播寻址"],
                          minimumSize=Size(170, 30)))),
                Widget("QFrame", "AddressInputFrame", layout=row(
                    vline("line_24"),
                    label("label_29", "地址:",
                          alignment=Set("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter")),
                    spin("AddressInput", 0, 63, singleStep=1, value=0,
                         minimumSize=Size(80, 30), maximumSize=Size(16777215, 30)))),
                Spacer(), spacing=5, margins=5)),
            Widget("QTabWidget", "InstructionTabView", minimumSize=Size(400, 0),
                   styleSheet=Raw("QTabWidget::pane { border-top: 2px solid #C2C7CB; }"),
                   currentIndex=0, children=[tab16, tab24]),
            options, spacing=5, margins=5))

    return Page("instructionsPage", layout=V(
        seq,
        Widget("QSplitter", "InstructionSplitter", orientation=Enum("Qt::Horizontal"),
               handleWidth=4, childrenCollapsible=False, children=[
                   Widget("QWidget", "layoutWidget",
                          layout=V(edit, table, spacing=0, margins=0, stretch="0,1")),
                   settings]),
        spacing=5, margins=5, stretch="0,1"))


def bank_page():
    def inp(w):
        w.props.setdefault("minimumSize", Size(80, 30))
        return w

    return Page("BankEditPage", layout=V(
        Widget("QFrame", "BankRFrame", styleSheet=Raw(TOOLROW_STYLE.text % "BankRFrame"),
               layout=H(
                   tool_button("BankRead", "刷新", ":/icon/load.png", 32,
                               toolButtonStyle=Enum("Qt::ToolButtonTextBesideIcon"),
                               minimumSize=Size(80, 30)),
                   label("label_14", "设备类型:"),
                   inp(combo("BankDeviceSelect", ["102设备", "103设备"])),
                   label("label_20", "设备地址:"),
                   inp(spin("BankDeviceAddress", 0, 63, value=0)),
                   label("label_13", "BANK:"),
                   inp(spin("BankNumberSelect", 0, 254)),
                   label("label_18", "偏移:"),
                   inp(spin("StartAddress", 0, 254)),
                   label("label_19", "长度:"),
                   inp(spin("BankOperLength", 1, 254)),
                   Spacer(), spacing=5, margins=2)),
        Widget("BankTableView", "Bank_TableView", font=Font(YAHEI, 9)),
        spacing=5, margins=5, stretch="0,1"))


def status_bar():
    return Widget(
        "QFrame", "StatusBar", autoFillBackground=True,
        minimumSize=Size(0, 30), maximumSize=Size(16777215, 30),
        layout=H(
            Widget("QToolButton", "ConnectStateIcon", enabled=False, checkable=True, checked=True,
                   text="", icon=Icon(":/icon/disconnected.png", ":/icon/connected.png"),
                   iconSize=Size(24, 24),
                   styleSheet=Raw("border: none; background: transparent;"), **fixed(30, 30)),
            vline("line_14"),
            label("StatusText", "TextLabel", font=Font(YAHEI, 9, bold=True),
                  styleSheet=Raw("color: white;")),
            Spacer(), spacing=5, margins=0))


def main_window():
    splitter = Widget(
        "QSplitter", "Splitter", orientation=Enum("Qt::Horizontal"), handleWidth=1,
        opaqueResize=True, childrenCollapsible=False,
        children=[
            tree_frame(),
            Widget("QStackedWidget", "PageStacked", frameShape=Enum("QFrame::Box"),
                   font=Font(pt=8), currentIndex=1,
                   children=[device_list_page(), device_page(), instructions_page(),
                             bank_page()]),
        ])
    central = Widget(
        "QWidget", "centralwidget", font=Font(YAHEI, 9),
        layout=V(
            title_bar(),
            Widget("QFrame", "frame_5",
                   styleSheet=Raw("QFrame#frame_5 { border: 2px solid #393e46;"
                                  " border-top: none; }"),
                   layout=V(tool_bar(), splitter, status_bar(), spacing=1, margins=0,
                            stretch="0,1,0")),
            spacing=0, margins=0))
    return central


ACTIONS = [("action", "新建"), ("action_2", "打开"), ("action_3", "保存"), ("action_4", "另存为"),
           ("action_5", "打开"), ("action_6", "保存"), ("action_7", "另存为"),
           ("actionSave", "Open"), ("actionSave_2", "Save"), ("actionImport", "Import"),
           ("actionTools", "Tools")]

CUSTOM_WIDGETS = [("TreeView", "QTreeView", "views/treeview.h"),
                  ("TableView", "QTableView", "views/tableview.h"),
                  ("BankTableView", "QTableView", "views/banktableview.h"),
                  ("InstructionsTable", "QTableView", "console/instructionstable.h")]

TAB_STOPS = ["IntervalTime", "ParamWrite", "StartPosiniton_btn", "ParamUpdate", "treeView",
             "ControlGearSelect", "Instructions102Select"]


def render():
    window = Widget(
        "QMainWindow", "MainWindow",
        font=Font(YAHEI, 8, kerning=False), contextMenuPolicy=Enum("Qt::CustomContextMenu"),
        acceptDrops=True, windowTitle="MainWindow", autoFillBackground=True)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/gen_mainwindow_ui.py; edit that script, not this file. -->",
           '<ui version="4.0">', " <class>MainWindow</class>"]
    body = window.xml(1)
    geometry = ['  <property name="geometry">', "   <rect>", "    <x>0</x>", "    <y>0</y>",
                "    <width>1432</width>", "    <height>892</height>", "   </rect>",
                "  </property>"]
    inner = geometry + body[1:-1] + main_window().xml(2)
    for name, text in ACTIONS:
        inner += [f'  <action name="{name}">', '   <property name="text">',
                  value_xml(text, 4), "   </property>", "  </action>"]
    out += [body[0]] + inner + [body[-1]]
    out.append(" <customwidgets>")
    for cls, base, header in CUSTOM_WIDGETS:
        out += ["  <customwidget>", f"   <class>{cls}</class>", f"   <extends>{base}</extends>",
                f"   <header>{header}</header>", "  </customwidget>"]
    out.append(" </customwidgets>")
    out.append(" <tabstops>")
    out += [f"  <tabstop>{t}</tabstop>" for t in TAB_STOPS]
    out.append(" </tabstops>")
    out += [" <resources>", f'  <include location="{QRC}"/>', " </resources>",
            " <connections/>", "</ui>", ""]
    return "\n".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "forms", "mainwindow.ui")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(render())
    print(f"wrote {path}", file=sys.stderr)


if __name__ == "__main__":
    main()
