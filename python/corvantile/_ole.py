"""The binary interfaces of the server through ctypes: value types, the library's entry points and
calls through the function tables of its objects (x86-64: `this` first, plain C calls)."""

import ctypes
import os
import re
from ctypes import POINTER, byref, c_double, c_float, c_int8, c_int16, c_int32, c_int64
from ctypes import c_uint8, c_uint16, c_uint32, c_uint64, c_void_p

HRESULT = c_int32

S_OK = 0
S_FALSE = 1


def hresult(bits):
    """A result code as a signed 32-bit number, as pywintypes reports it."""
    return ctypes.c_int32(bits).value


E_NOTIMPL = hresult(0x80004001)
E_NOINTERFACE = hresult(0x80004002)
E_POINTER = hresult(0x80004003)
E_FAIL = hresult(0x80004005)
E_UNEXPECTED = hresult(0x8000FFFF)
E_INVALIDARG = hresult(0x80070057)
CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111)
REGDB_E_CLASSNOTREG = hresult(0x80040154)
REGDB_E_READREGDB = hresult(0x80040150)
CO_E_CLASSSTRING = hresult(0x800401F3)
RPC_E_WRONG_THREAD = hresult(0x8001010E)
ERROR_MOD_NOT_FOUND = hresult(0x8007007E)
ERROR_PROC_NOT_FOUND = hresult(0x8007007F)
DISP_E_UNKNOWNINTERFACE = hresult(0x80020001)
DISP_E_MEMBERNOTFOUND = hresult(0x80020003)
DISP_E_PARAMNOTFOUND = hresult(0x80020004)
DISP_E_TYPEMISMATCH = hresult(0x80020005)
DISP_E_UNKNOWNNAME = hresult(0x80020006)
DISP_E_NONAMEDARGS = hresult(0x80020007)
DISP_E_BADVARTYPE = hresult(0x80020008)
DISP_E_EXCEPTION = hresult(0x80020009)
DISP_E_OVERFLOW = hresult(0x8002000A)
DISP_E_BADINDEX = hresult(0x8002000B)
DISP_E_BADPARAMCOUNT = hresult(0x8002000E)
DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000F)

# The system's text of each code, as pywintypes reports it in com_error's strerror.
_MESSAGES = {
    E_NOTIMPL: "Not implemented",
    E_NOINTERFACE: "No such interface supported",
    E_POINTER: "Invalid pointer",
    E_FAIL: "Unspecified error",
    E_UNEXPECTED: "Catastrophic failure",
    E_INVALIDARG: "The parameter is incorrect.",
    CLASS_E_CLASSNOTAVAILABLE: "ClassFactory cannot supply requested class",
    REGDB_E_CLASSNOTREG: "Class not registered",
    REGDB_E_READREGDB: "Could not read key from registry",
    CO_E_CLASSSTRING: "Invalid class string",
    RPC_E_WRONG_THREAD:
        "The application called an interface that was marshalled for a different thread.",
    ERROR_MOD_NOT_FOUND: "The specified module could not be found.",
    ERROR_PROC_NOT_FOUND: "The specified procedure could not be found.",
    DISP_E_UNKNOWNINTERFACE: "Unknown interface.",
    DISP_E_MEMBERNOTFOUND: "Member not found.",
    DISP_E_PARAMNOTFOUND: "Parameter not found.",
    DISP_E_TYPEMISMATCH: "Type mismatch.",
    DISP_E_UNKNOWNNAME: "Unknown name.",
    DISP_E_NONAMEDARGS: "No named arguments.",
    DISP_E_BADVARTYPE: "Bad variable type.",
    DISP_E_EXCEPTION: "Exception occurred.",
    DISP_E_OVERFLOW: "Out of present range.",
    DISP_E_BADINDEX: "Invalid index.",
    DISP_E_BADPARAMCOUNT: "Invalid number of parameters.",
    DISP_E_PARAMNOTOPTIONAL: "Parameter not optional.",
}


def message(code):
    """The system's text for a result code."""
    return _MESSAGES.get(hresult(code), "Unknown error 0x%08X" % (code & 0xFFFFFFFF))


VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8 = 0, 1, 2, 3, 4, 5
VT_BSTR, VT_ERROR, VT_BOOL = 8, 10, 11
VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT = 16, 17, 18, 19, 20, 21, 22, 23
VARIANT_TRUE = -1

DISPATCH_METHOD = 0x1
DISPATCH_PROPERTYGET = 0x2
DISPATCH_PROPERTYPUT = 0x4
DISPID_UNKNOWN = -1
DISPID_PROPERTYPUT = -3
NO_ARGUMENT = 0xFFFFFFFF


class GUID(ctypes.Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16),
                ("Data4", c_uint8 * 8)]

    @classmethod
    def parse(cls, text):
        """A GUID from its registry form "{xxxxxxxx-xxxx-...}"; None if it is not one."""
        m = re.fullmatch(r"\{([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-"
                         r"([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\}", text.strip())
        if m is None:
            return None
        tail = bytes.fromhex(m.group(4) + m.group(5))
        return cls(int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16),
                   (c_uint8 * 8)(*tail))


IID_NULL = GUID()
IID_IClassFactory = GUID.parse("{00000001-0000-0000-C000-000000000046}")
IID_IDispatch = GUID.parse("{00020400-0000-0000-C000-000000000046}")
LABELIMAGE_PROGID = "Corvantile.LabelImage"
CLSID_LABELIMAGE_TEXT = "{E92B59C3-1C08-4D3C-95D1-E390E99ECDDA}"
CLSID_LabelImage = GUID.parse(CLSID_LABELIMAGE_TEXT)


class _Value(ctypes.Union):
    _fields_ = [("llVal", c_int64), ("ullVal", c_uint64), ("lVal", c_int32), ("ulVal", c_uint32),
                ("iVal", c_int16), ("uiVal", c_uint16), ("cVal", c_int8), ("bVal", c_uint8),
                ("fltVal", c_float), ("dblVal", c_double), ("boolVal", c_int16),
                ("scode", c_int32), ("bstrVal", c_void_p), ("byref", c_void_p),
                ("record", c_void_p * 2)]


class VARIANT(ctypes.Structure):
    _anonymous_ = ("u",)
    _fields_ = [("vt", c_uint16), ("wReserved1", c_uint16), ("wReserved2", c_uint16),
                ("wReserved3", c_uint16), ("u", _Value)]


assert ctypes.sizeof(VARIANT) == 24


class DISPPARAMS(ctypes.Structure):
    _fields_ = [("rgvarg", POINTER(VARIANT)), ("rgdispidNamedArgs", POINTER(c_int32)),
                ("cArgs", c_uint32), ("cNamedArgs", c_uint32)]


class EXCEPINFO(ctypes.Structure):
    pass


EXCEPINFO._fields_ = [("wCode", c_uint16), ("wReserved", c_uint16), ("bstrSource", c_void_p),
                      ("bstrDescription", c_void_p), ("bstrHelpFile", c_void_p),
                      ("dwHelpContext", c_uint32), ("pvReserved", c_void_p),
                      ("pfnDeferredFillIn", ctypes.CFUNCTYPE(HRESULT, POINTER(EXCEPINFO))),
                      ("scode", c_int32)]

# Function tables: IUnknown, then IClassFactory, IDispatch or IErrorInfo.
_QueryInterface = (0, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(GUID), POINTER(c_void_p)))
_AddRef = (1, ctypes.CFUNCTYPE(c_uint32, c_void_p))
_Release = (2, ctypes.CFUNCTYPE(c_uint32, c_void_p))
_CreateInstance = (3, ctypes.CFUNCTYPE(HRESULT, c_void_p, c_void_p, POINTER(GUID),
                                       POINTER(c_void_p)))
_GetIDsOfNames = (5, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(GUID), POINTER(c_void_p),
                                      c_uint32, c_uint32, POINTER(c_int32)))
_Invoke = (6, ctypes.CFUNCTYPE(HRESULT, c_void_p, c_int32, POINTER(GUID), c_uint32, c_uint16,
                               POINTER(DISPPARAMS), POINTER(VARIANT), POINTER(EXCEPINFO),
                               POINTER(c_uint32)))
_GetSource = (4, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(c_void_p)))
_GetDescription = (5, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(c_void_p)))
_GetHelpFile = (6, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(c_void_p)))
_GetHelpContext = (7, ctypes.CFUNCTYPE(HRESULT, c_void_p, POINTER(c_uint32)))


def vcall(pointer, entry, *args):
    """Calls entry (slot, prototype) of the function table of the object at pointer."""
    slot, prototype = entry
    table = ctypes.cast(pointer, POINTER(POINTER(c_void_p)))[0]
    return prototype(table[slot])(pointer, *args)


def release(pointer):
    return vcall(pointer, _Release)


def utf16(text):
    """A zero-terminated UTF-16 copy of text and its length in code units."""
    data = text.encode("utf-16-le", "surrogatepass")
    units = len(data) // 2
    return (c_uint16 * (units + 1)).from_buffer_copy(data + b"\0\0"), units


class LoadError(Exception):
    def __init__(self, code, text):
        super().__init__(code, text)
        self.code = code
        self.text = text


class Library:
    """The loaded server: its entry points and the value types its strings and variants use."""

    _ENTRY_POINTS = {
        "SysAllocStringLen": (c_void_p, [c_void_p, c_uint32]),
        "SysFreeString": (None, [c_void_p]),
        "SysStringLen": (c_uint32, [c_void_p]),
        "VariantInit": (None, [POINTER(VARIANT)]),
        "VariantClear": (HRESULT, [POINTER(VARIANT)]),
        "VariantChangeType": (HRESULT, [POINTER(VARIANT), POINTER(VARIANT), c_uint16, c_uint16]),
        "GetErrorInfo": (HRESULT, [c_uint32, POINTER(c_void_p)]),
        "DllGetClassObject": (HRESULT, [POINTER(GUID), POINTER(GUID), POINTER(c_void_p)]),
        "DllCanUnloadNow": (HRESULT, []),
        "CorvantileTypeLibraryText": (ctypes.c_char_p, []),
        "CorvantileServiceWindows": (None, [c_int32]),
    }

    def __init__(self, path):
        self.path = path
        try:
            # Qt and the library's statics stay for the life of the process, as in every host;
            # bound lazily, as the functions a job calls are few.
            handle = ctypes.CDLL(path, mode=os.RTLD_LAZY | os.RTLD_LOCAL | os.RTLD_NODELETE)
        except OSError as e:
            raise LoadError(ERROR_MOD_NOT_FOUND, "cannot load %s: %s" % (path, e)) from None
        for name, (restype, argtypes) in self._ENTRY_POINTS.items():
            try:
                function = getattr(handle, name)
            except AttributeError:
                raise LoadError(ERROR_PROC_NOT_FOUND,
                                "the library has no entry point " + name) from None
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)
        self.handle = handle

    # Wide strings.
    def alloc_string(self, text):
        buffer, units = utf16(text)
        bstr = self.SysAllocStringLen(buffer, units)
        if not bstr:
            raise MemoryError("the library could not allocate a string")
        return bstr

    def text(self, bstr):
        if not bstr:
            return None
        units = self.SysStringLen(bstr)
        return ctypes.string_at(bstr, units * 2).decode("utf-16-le", "surrogatepass")

    def take_text(self, bstr):
        """The text of a string handed to the caller, which is freed."""
        try:
            return self.text(bstr)
        finally:
            if bstr:
                self.SysFreeString(bstr)

    # The error information a failing call left on this thread: (source, description, helpfile,
    # helpcontext), or None.
    def take_error_info(self):
        info = c_void_p()
        if self.GetErrorInfo(0, byref(info)) != S_OK or not info:
            return None
        try:
            fields = []
            for entry in (_GetSource, _GetDescription, _GetHelpFile):
                value = c_void_p()
                ok = vcall(info, entry, byref(value)) >= 0
                fields.append(self.take_text(value.value) if ok else None)
            context = c_uint32()
            fields.append(context.value if vcall(info, _GetHelpContext, byref(context)) >= 0 else 0)
            return tuple(fields)
        finally:
            release(info)

    def create(self, clsid):
        """A new object's IDispatch through the class factory, or raises LoadError."""
        factory = c_void_p()
        hr = self.DllGetClassObject(byref(clsid), byref(IID_IClassFactory), byref(factory))
        if hr < 0 or not factory:
            raise LoadError(hr if hr < 0 else CLASS_E_CLASSNOTAVAILABLE,
                            "the library does not serve the LabelImage class")
        try:
            obj = c_void_p()
            hr = vcall(factory, _CreateInstance, None, byref(IID_IDispatch), byref(obj))
        finally:
            release(factory)
        if hr < 0 or not obj:
            info = self.take_error_info()
            error = LoadError(hr if hr < 0 else E_NOINTERFACE,
                              info[1] if info and info[1] else "the object could not be created")
            error.info = info
            raise error
        return obj
