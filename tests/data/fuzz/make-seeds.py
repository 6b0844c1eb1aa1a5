#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora under tests/data/fuzz/<target>/seeds/.

Run from anywhere; the files it writes are committed, so the fuzz run never
needs this script. Fields of one input are separated by the byte 0xFF, which
no UTF-8 text holds (see tests/fuzz/FuzzSupport.h)."""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\xff"
BOUND = 64 * 1024  # the engine's longest line, CR LF not counted


def crlf(*lines):
    return b"".join(line.encode() + b"\r\n" if isinstance(line, str) else line + b"\r\n" for line in lines)


def line_of(length, head=b"PRIVMSG #c :"):
    return head + b"x" * (length - len(head))


receive = {
    "welcome": crlf(
        ":irc.example.net NOTICE * :*** Looking up your hostname...",
        ":irc.example.net 001 alice :Welcome to the Example IRC Network alice!alice@127.0.0.1",
        ":irc.example.net 002 alice :Your host is irc.example.net, running version ngircd-26.1",
        ":irc.example.net 005 alice RFC2812 IRCD=ngIRCd CHARSET=UTF-8 CASEMAPPING=ascii PREFIX=(qaohv)~&@%+ :are supported on this server",
        ":irc.example.net 375 alice :- irc.example.net message of the day",
        ":irc.example.net 372 alice :- Be nice.",
        ":irc.example.net 376 alice :End of MOTD command"),
    "ping": crlf("PING :irc.example.net", "PING irc.example.net", "PING", ":irc.example.net PING :tok",
                 ":irc.example.net PONG irc.example.net :2024-05-01T13:45:10", "PONG :x"),
    "privmsg": crlf(
        ":bob!~bob@host.example PRIVMSG #velmora :hi there, alice",
        ":bob!~bob@host.example PRIVMSG alice :a private word",
        ":bob!~bob@host.example PRIVMSG #velmora :\x01ACTION waves\x01",
        ":bob!~bob@host.example PRIVMSG #velmora lastword",
        ":bob!~bob@host.example PRIVMSG #velmora :",
        "privmsg #c :x"),
    "notice": crlf(
        ":NickServ!services@services.example NOTICE alice :This nickname is registered.",
        ":bob!~bob@host NOTICE #velmora :channel notice",
        ":irc.example.net NOTICE alice :*** server notice"),
    "join-part-quit": crlf(
        ":alice!~alice@127.0.0.1 JOIN #velmora",
        ":alice!~alice@127.0.0.1 JOIN :#other",
        ":carol!~c@h JOIN #velmora * :Carol C",
        ":carol!~c@h PART #velmora :bye now",
        ":carol!~c@h PART #velmora",
        ":dave!~d@h QUIT :Quit: leaving",
        ":dave!~d@h QUIT"),
    "kick": crlf(":op!~o@h KICK #velmora bob :flooding", ":op!~o@h KICK #velmora bob", ":op!~o@h KICK #velmora"),
    "nick": crlf(":alice!~a@h NICK :alice2", ":bob!~b@h NICK bobby", ":bob!~b@h NICK", ":alice2!~a@h NICK :  spaced  "),
    "topic": crlf(
        ":irc.example.net 332 alice #velmora :\x02Welcome\x02 to \x0304,01#velmora\x03 https://velmora.example/ read the rules",
        ":irc.example.net 333 alice #velmora bob 1714570000",
        ":bob!~b@h TOPIC #velmora :new \x1dtopic\x1d",
        ":bob!~b@h TOPIC #velmora :"),
    "names": crlf(
        ":irc.example.net 353 alice = #velmora :~founder &admin @op %half +voice alice  bob",
        ":irc.example.net 353 alice @ #secret :alice",
        ":irc.example.net 353 alice = #velmora",
        ":irc.example.net 366 alice #velmora :End of NAMES list"),
    "list": crlf(
        ":irc.example.net 321 alice Channel :Users  Name",
        ":irc.example.net 322 alice #velmora 42 :[+nt] The Velmora channel",
        ":irc.example.net 322 alice #big 99999999999999999999 :huge",
        ":irc.example.net 322 alice #odd notanumber :",
        ":irc.example.net 322 alice #neg -5 :negative",
        ":irc.example.net 323 alice :End of LIST"),
    "whois": crlf(
        ":irc.example.net 311 bob bob ~bob host.example * :Bob Example",
        ":irc.example.net 319 alice bob :@#velmora +#other",
        ":irc.example.net 312 alice bob irc.example.net :Example server",
        ":irc.example.net 313 alice bob :is an IRC operator",
        ":irc.example.net 301 alice bob :gone fishing",
        ":irc.example.net 317 alice bob 42 1714570000 :seconds idle, signon time",
        ":irc.example.net 317 alice bob lots 1714570000 :seconds idle, signon time",
        ":irc.example.net 318 alice bob :End of WHOIS list",
        ":irc.example.net 318"),
    "watch": crlf(
        ":irc.example.net 600 alice bob ~bob host 1714570000 :logged online",
        ":irc.example.net 601 alice bob ~bob host 1714570000 :logged offline",
        ":irc.example.net 602 alice bob ~bob host 1714570000 :stopped watching",
        ":irc.example.net 604 alice bob ~bob host 1714570000 :is online",
        ":irc.example.net 605 alice bob * * 0 :is offline",
        ":irc.example.net 606 alice :bob",
        ":irc.example.net 604 alice bob ~bob host"),
    "nick-in-use": crlf(
        ":irc.example.net 433 * alice :Nickname already in use",
        ":irc.example.net 432 alice b@d :Erroneous nickname",
        ":irc.example.net 436 alice bob :Nickname collision",
        ":irc.example.net 437 alice bob :Nick/channel is temporarily unavailable"),
    "other-numerics": crlf(
        ":irc.example.net 421 alice WATCH :Unknown command",
        ":irc.example.net 474 alice #banned :Cannot join channel (+b)",
        ":irc.example.net 999",
        "ERROR :Closing connection",
        ":irc.example.net MODE #velmora +o bob",
        ":bob!~b@h INVITE alice :#velmora",
        ":irc.example.net CAP * LS :multi-prefix"),
    "tagged": crlf(
        "@time=2024-05-01T13:45:10.000Z;msgid=abc :bob!~b@h PRIVMSG #velmora :tagged hello",
        "@account=bob;+draft/reply=x :bob!~b@h JOIN #velmora",
        "@a=b\\sc PING :tok"),
    "bad-utf8": crlf(
        b":bob!~b@h PRIVMSG #velmora :caf\xc3",
        b":bob!~b@h PRIVMSG #velmora :\xff\xfe broken \xed\xa0\x80 surrogate",
        b":b\xc3\xb6b!~b@h PRIVMSG #v\xe2\x82 :\xf0\x9f\x98\x80 \xf0\x9f\x98",
        b":bob!~b@h PRIVMSG #velmora :\xc0\xaf overlong"),
    "framing": b"A\r\n\r\nB\r\nA\nB\r\nC\rD\r\n\r\r\n\n\r\nPRIVMSG #c :x\r\r\n:tail without end",
    "nul-and-controls": crlf(b":bob!~b@h PRIVMSG #c :nul\x00inside", b":bob!~b@h PRIVMSG #c :\x01\x02\x03\x1d\x1f\x0f\x16"),
    "spaces": crlf("   ", "  :bob!~b@h PRIVMSG #c :x  ", ":bob!~b@h  PRIVMSG #c :two spaces", ":onlyprefix",
                   ":p PRIVMSG  #c  :empty params"),
    "line-at-bound": line_of(BOUND) + b"\r\nPING :after\r\n",
    "line-over-bound": b"PING :before\r\n" + line_of(BOUND + 1) + b"\r\nPING :after\r\n",
    "line-over-bound-cr": line_of(BOUND) + b"\r" + b"y" * 10 + b"\r\nPING :after\r\n",
    "line-over-bound-tail": b"PING :before\r\n" + line_of(BOUND + 40),
}

chatline = {
    "plain": ["hello everyone", "bob", "alice", "#velmora"],
    "mention": ["alice: are you there?", "bob", "alice", "#velmora"],
    "mention-case": ["ALICE!!", "bob", "alice", "#velmora"],
    "not-a-mention": ["malice aforethought", "bob", "alice", "#velmora"],
    "bracket-nick": ["hi [alice] and alice_", "bob", "[alice]", "#velmora"],
    "web-link": ["see https://example.org/a?b=c&d=e, then http://x.y/z.", "bob", "alice", "#velmora"],
    "mail-link": ["write to bob@example.com or https://u:p@host.example/ now", "bob", "alice", "#velmora"],
    "links-adjacent": ["a@b.cchttp://x.y https://e.fg<b>mail@x.org</b>", "bob", "alice", "#velmora"],
    "private": ["a private word", "bob", "alice", "bob"],
    "server-tab": ["*** Connected and registered.", "", "alice", "Server"],
    "list-tab": ["listing", "bob", "alice", "List"],
    "long-nick": ["hi", "averyveryverylongnickname", "alice", "#velmora"],
    "nick-sixteen": ["hi", "abcdefghijklmnop", "alice", "#velmora"],
    "nick-emoji-at-cut": ["hi", "abcdefghijklmn\U0001F600xyz", "alice", "#velmora"],
    "nick-combining": ["hi", "e" + "\u0301" * 20, "alice", "#velmora"],
    "long-text": ["word " * 60 + "\U0001F600" * 3, "bob", "alice", "#velmora"],
    "line-breaks": ["one\ntwo\rthree\r\nfour\u2028five\u2029six\ufdd0seven\ufdd1", "bob", "alice", "#velmora"],
    "markup-text": ["<b>not bold</b> &amp; <a href='x'>y</a>", "bob", "alice", "<i>tab</i>"],
    "tooltip-tab": ["x", "bob", "alice", "#<b>&amp;\tchan  "],
    "away-own": ["hi %1 %2", "alice", "100%2 sure", "#velmora"],
    "notice": ["hello", "-NickServ-", "alice", "alice"],
    "cyrillic": ["привет, дима!", "Вася", "Дима", "#канал"],
    "irc-codes": ["\x02bold\x02 \x0304red\x03 \x1ditalic\x1d", "bob", "alice", "#velmora"],
}

topic = [
    "Welcome to #velmora",
    "\x02Bold\x02 and \x1ditalic\x1d and \x1funderline\x1f",
    "\x0304,08red on yellow\x03 plain \x0312blue",
    "\x03123abc \x035,x \x03,5x \x038,8contrast \x0314,14grey",
    "\x02\x1d\x1f\x034all open",
    "Rules: https://velmora.example/rules?lang=en&x=1 and mailto bob@example.com",
    "\x02https://bold.example/\x02 after a code, and https://x.org/<b>",
    "http://u@host.example/path and <b>literal</b> & \"quotes\"",
    "\x03\u0664\u0665arabic digits \x03\U0001D7D8 math digit",
    "\x0f\x16 other codes stay",
    "email.first@example.com,http://a.b/c\"d",
    "a&amp;b http://x.y/?a=1&amp;b=2 https://",
    "\x02bold \x0304red-bold\x02 red-plain\x03 \x1d\x1fiu\x1d u\x0312,08\x1f blue\x1d it\x03 \x1d",
    "\x0304,0812 apples \x03123 \x0304, comma \x0301,1499 \x03\u0664\u0665\u0666",
]

inputs = [
    ("hello everyone", "#velmora"),
    ("line one\nline two\r\n\r\nline three\r", "#velmora"),
    ("/join #other", "#velmora"), ("/j other", "#velmora"), ("/JOIN", "#velmora"),
    ("/part", "#velmora"), ("/p", "#a\nb"),
    ("/nick alice2", "#velmora"), ("/n bob", "Server"), ("/nick", "#velmora"),
    ("/msg bob hello there", "#velmora"), ("/m  bob  spaced", "#velmora"),
    ("/msg NickServ IDENTIFY secret", "Server"), ("/m nickserv register pw mail@x.org", "Server"),
    ("/raw PRIVMSG #c :raw line", "#velmora"), ("/raw", "#velmora"),
    ("/list", "Server"), ("/l", "List"),
    ("/away gone fishing", "#velmora"), ("/a", "#velmora"), ("/back", "#velmora"), ("/b", "bob"),
    ("/whois bob", "#velmora"), ("/w bob", "bob"), ("/wc carol", "#velmora"),
    ("/autojoin velmora", "#velmora"), ("/autojoin #x", "#velmora"),
    ("/unknown thing", "#velmora"), ("/", "#velmora"), ("//double", "#velmora"),
    ("/raw a\rb", "#velmora"), ("/msg bob a\x00b", "#velmora"),
    ("text in the server tab", "Server"), ("   ", "#velmora"),
    ("/msg bob\t100%2 sure %1", "#velmora"),
]


def write(target, name, data):
    path = os.path.join(HERE, target, "seeds", name)
    with open(path, "wb") as f:
        f.write(data)


def main():
    for target in ("receive", "chatline", "topic", "input"):
        seeds = os.path.join(HERE, target, "seeds")
        shutil.rmtree(seeds, ignore_errors=True)
        os.makedirs(seeds)
    for name, data in receive.items():
        write("receive", name, data)
    for name, fields in chatline.items():
        write("chatline", name, SEP.join(f.encode() for f in fields))
    for i, text in enumerate(topic):
        write("topic", "topic-%02d" % i, text.encode())
    for i, (typed, tab) in enumerate(inputs):
        write("input", "input-%02d" % i, typed.encode() + SEP + tab.encode())


if __name__ == "__main__":
    main()
