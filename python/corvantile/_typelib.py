"""The type library's text as the server describes itself: its members with their kinds and
parameter names, read once when a library is loaded (and by the stub generator)."""

import re
from collections import namedtuple

from . import _ole

# kind: "property get", "property put", "method" (returning nothing) or "function" (a method with
# a result); params: (type, name) in order; result: the type of a get's or a function's value.
Member = namedtuple("Member", "interface dispid name kind params result")

_INTERFACE = re.compile(r"\binterface\s+(\w+)\s*:\s*\w+\s*\{(.*?)\}\s*;", re.S)
_MEMBER = re.compile(r"\[([^\[\]]*)\]\s*HRESULT\s+(?:\w+\s+)?(\w+)\s*\(([^)]*)\)")
_PARAM = re.compile(r"\[([^\[\]]*)\]\s*(\w+)\s*(\*?)\s*(\w*)")


def members(idl):
    """Every member of every interface the text describes (ILabelImage, ILabelImage2 and
    ILabelImage3, each deriving from the one before and adding members; the object's IDispatch
    answers for all), in order."""
    found = []
    text = (idl or b"").decode("utf-8", "replace") if isinstance(idl, bytes) else idl or ""
    for interface, body in _INTERFACE.findall(text):
        for attributes, name, params in _MEMBER.findall(body):
            m = re.search(r"\bid\((0x[0-9A-Fa-f]+|-?\d+)\)", attributes)
            if m is None:
                continue
            dispid = _ole.hresult(int(m.group(1), 0))
            inputs, result = [], None
            for flags, type_name, _, param in _PARAM.findall(params):
                if re.search(r"\bretval\b", flags):
                    result = type_name
                else:
                    inputs.append((type_name, param))
            if re.search(r"\bpropget\b", attributes):
                kind = "property get"
            elif re.search(r"\bprop(put|putref)\b", attributes):
                kind = "property put"
            else:
                kind = "function" if result else "method"
            found.append(Member(interface, dispid, name, kind, tuple(inputs), result))
    return found
