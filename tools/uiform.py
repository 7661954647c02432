"""Property values of Qt Designer forms, shared by the form-writing scripts in tools/.

Each script lays its XML out in its own way; what a value is, and the XML of the values
that fit on one line, is the same for both and lives here.
"""

from xml.sax.saxutils import escape


class Enum:
    def __init__(self, value):
        self.value = value


class Set:
    def __init__(self, value):
        self.value = value


class Size:
    def __init__(self, w, h):
        self.w, self.h = w, h


class Font:
    def __init__(self, family=None, pt=None, bold=None, kerning=None):
        self.family, self.pt, self.bold, self.kerning = family, pt, bold, kerning


class Raw:
    """A string that is not offered for translation (style sheets, fixed texts)."""

    def __init__(self, text):
        self.text = text


def scalar_xml(v):
    """The element of a one-line value (bool, number, text, enum, set), else None."""
    if isinstance(v, bool):
        return "<bool>%s</bool>" % ("true" if v else "false")
    if isinstance(v, int):
        return "<number>%d</number>" % v
    if isinstance(v, float):
        return "<double>%r</double>" % v
    if isinstance(v, str):
        return "<string>%s</string>" % escape(v)
    if isinstance(v, Raw):
        return '<string notr="true">%s</string>' % escape(v.text)
    if isinstance(v, Enum):
        return "<enum>%s</enum>" % v.value
    if isinstance(v, Set):
        return "<set>%s</set>" % v.value
    return None


def font_parts(font):
    """The elements inside a font's <font> element, in the order uic expects them."""
    parts = []
    if font.family is not None:
        parts.append("<family>%s</family>" % escape(font.family))
    if font.pt is not None:
        parts.append("<pointsize>%d</pointsize>" % font.pt)
    if font.bold is not None:
        parts.append("<weight>%d</weight>" % (75 if font.bold else 50))
        parts.append("<bold>%s</bold>" % ("true" if font.bold else "false"))
    if font.kerning is not None:
        parts.append("<kerning>%s</kerning>" % ("true" if font.kerning else "false"))
    return parts
