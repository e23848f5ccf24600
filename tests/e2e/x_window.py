# Reads a window's pixels straight from the X server, for scripts that must see what the screen
# showed at a moment rather than wait for a screenshot. Import it from a script run beside this
# file; `WindowReader(window, width, height).look()` gives (bytes, stride) in blue, green, red,
# pad order, or None once the window has gone.
import ctypes
import sys

_x = ctypes.cdll.LoadLibrary("libX11.so.6")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XGetImage.restype = ctypes.POINTER(_XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XFree.argtypes = [ctypes.c_void_p]
# A window that has gone gives no picture instead of ending the reader.
_on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x.XSetErrorHandler(_on_error)


class WindowReader:
    def __init__(self, window, width, height):
        self.display = _x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no display")
        self.window, self.width, self.height = window, width, height

    def look(self):
        image = _x.XGetImage(self.display, self.window, 0, 0, self.width, self.height,
                             0xFFFFFFFFFFFFFFFF, 2)
        if not image:
            return None
        im = image.contents
        if im.bits_per_pixel != 32 or im.width != self.width or im.height != self.height:
            _x.XFree(im.data)
            _x.XFree(image)
            sys.exit("unexpected window picture")
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride = im.bytes_per_line
        _x.XFree(im.data)
        _x.XFree(image)
        return data, stride
