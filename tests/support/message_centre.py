"""A Hayes modem answering with numeric codes, and a message centre behind it speaking TAP, on a
pseudo-terminal the program opens as its serial port. The centre checks each block's checksum
by the protocol's rule (the sum of the 7-bit values from STX to ETX)."""

import os
import select
import tty

STX, ETX, CR, ESC = b"\x02", b"\x03", b"\r", b"\x1b"
ACK, NAK = b"\r\x06\r", b"\r\x15\r"


def tap_checksum(data):
    total = sum(byte & 0x7F for byte in data)
    return bytes([0x30 + ((total >> 8) & 0xF), 0x30 + ((total >> 4) & 0xF), 0x30 + (total & 0xF)])


class MessageCentre:
    """Answers a block with a good checksum with block_answer, any other with NAK. Each block is
    kept in blocks as (pager id, text, checksum good), followed by what note() returns when it
    is given."""

    def __init__(self, block_answer=ACK, note=None):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.block_answer = block_answer
        self.note = note
        self.buffer = b""
        self.connected = False
        self.dialled = []
        self.blocks = []

    def close(self):
        os.close(self.slave)
        os.close(self.master)

    def serve(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return
        self.buffer += os.read(self.master, 1024)
        while self.buffer:
            if self.buffer.startswith(STX):
                end = self.buffer.find(ETX)
                if end < 0 or len(self.buffer) < end + 5:
                    return
                block, self.buffer = self.buffer[:end + 5], self.buffer[end + 5:]
                self.block(block, end)
                continue
            end = self.buffer.find(CR)
            if end < 0:
                return
            line, self.buffer = self.buffer[:end], self.buffer[end + 1:]
            self.line(line)

    def line(self, line):
        if line == b"ATZ":
            self.connected = False
            os.write(self.master, b"\r\nOK\r\n")
        elif line.startswith(b"ATDT"):
            self.dialled.append(line[4:].decode())
            self.connected = True
            os.write(self.master, b"10\r")
        elif line.startswith(b"AT"):
            os.write(self.master, b"0\r")
        elif line.startswith(ESC) and self.connected:
            os.write(self.master, b"110 1.8\r\x06\r")
        elif line == b"" and self.connected:
            os.write(self.master, b"ID=")

    def block(self, block, etx):
        fields = block[1:etx].split(CR)
        good = block[etx + 1:etx + 4] == tap_checksum(block[:etx + 1])
        kept = (fields[0], fields[1], good)
        self.blocks.append(kept + (self.note(),) if self.note else kept)
        os.write(self.master, self.block_answer if good else NAK)
