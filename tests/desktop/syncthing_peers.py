"""Two real Syncthing peers on 127.0.0.1 sharing one folder each, for the sync tests.

Each peer has a home of its own, listens on a loopback port, and talks to
nothing else: no discovery, no relays, no NAT traversal, no STUN, no usage
reports, crash reports or upgrades. Controlled through its REST interface.
"""
import json
import os
import socket
import subprocess
import urllib.request
import xml.etree.ElementTree as ET

from session import Failure, wait_for

FOLDER_ID = "brevandil-progress"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Peer:
    def __init__(self, session, home, folder, name):
        self.session = session
        self.home = home
        self.folder = folder
        self.name = name
        os.makedirs(folder, exist_ok=True)
        session.run(["syncthing", "generate", "--home=" + home, "--no-default-folder", "--skip-port-probing"])
        self.device = session.run(["syncthing", "serve", "--home=" + home, "--device-id"]).strip()
        self.port = free_port()
        self.gui = free_port()
        self.key = "brevandil-test-" + name
        self.proc = None

    def configure(self, other):
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        options = root.find("options")
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % self.port,
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false", "relaysEnabled": "false",
            "natEnabled": "false", "urAccepted": "-1", "autoUpgradeIntervalH": "0", "startBrowser": "false",
            "crashReportingEnabled": "false", "stunKeepaliveStartS": "0", "stunKeepaliveMinS": "0",
            "announceLANAddresses": "false", "setLowPriority": "false",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        for element in options.findall("globalAnnounceServer") + options.findall("stunServer"):
            options.remove(element)
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui
        gui.find("apikey").text = self.key
        device = ET.SubElement(root, "device", id=other.device, name=other.name, compression="metadata",
                               introducer="false")
        ET.SubElement(device, "address").text = "tcp://127.0.0.1:%d" % other.port
        ET.SubElement(device, "paused").text = "false"
        folder = ET.SubElement(root, "folder", id=FOLDER_ID, label="进度", path=self.folder, type="sendreceive",
                               rescanIntervalS="2", fsWatcherEnabled="true", fsWatcherDelayS="1",
                               ignorePerms="false", autoNormalize="true")
        for peer in (self, other):
            ET.SubElement(folder, "device", id=peer.device, introducedBy="")
        ET.SubElement(folder, "paused").text = "false"
        tree.write(path, encoding="utf-8")

    def start(self):
        env = dict(self.session.env, STNOUPGRADE="1", STNORESTART="1", STNODEFAULTFOLDER="1", HOME=self.home)
        self.log = open(os.path.join(self.home, "syncthing.log"), "w")
        self.proc = self.session.start(["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
                                        "--no-upgrade", "--logflags=0"], env=env, stdout=self.log,
                                       stderr=subprocess.STDOUT)
        if not wait_for(lambda: self.get("/rest/system/ping"), timeout=30, step=0.2):
            raise Failure("Syncthing %s did not start" % self.name)

    def request(self, path, method="GET"):
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui, path), method=method,
                                     headers={"X-API-Key": self.key})
        with urllib.request.urlopen(req, timeout=5) as answer:
            body = answer.read()
            return json.loads(body) if body else {}

    def get(self, path):
        try:
            return self.request(path)
        except OSError:
            return None

    def connected(self, other):
        state = self.get("/rest/system/connections") or {}
        return state.get("connections", {}).get(other.device, {}).get("connected", False)

    def pause(self, other):
        self.request("/rest/system/pause?device=" + other.device, "POST")

    def resume(self, other):
        self.request("/rest/system/resume?device=" + other.device, "POST")


def pair(session, base):
    """Two peers under `base`, each with its folder, connected."""
    a = Peer(session, os.path.join(base, "st-a"), os.path.join(base, "folder a"), "a")
    b = Peer(session, os.path.join(base, "st-b"), os.path.join(base, "folder b"), "b")
    a.configure(b)
    b.configure(a)
    a.start()
    b.start()
    if not wait_for(lambda: a.connected(b) and b.connected(a), timeout=60, step=0.5):
        raise Failure("the two Syncthing peers did not connect")
    return a, b
