'''python-dbusmock template: fprintd with one reader, for the wallet's fingerprint tests.

Parameters (JSON):
  user      the only account fprintd answers for
  fingers   that account's enrolled fingers (none: ListEnrolledFingers fails, as fprintd does)
  device    false: no reader at all
  busy      true: another program holds the reader
  scans     VerifyStatus results sent after VerifyStart, 50 ms apart (none: it never reports)
'''

import dbus
from gi.repository import GLib

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_OBJ = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
RETRY = ('verify-retry-scan', 'verify-swipe-too-short', 'verify-finger-not-centered',
         'verify-remove-and-retry')


def error(name, text):
    return dbus.exceptions.DBusException(text, name='net.reactivated.Fprint.Error.' + name)


def load(mock, parameters):
    user = parameters.get('user', '')
    fingers = parameters.get('fingers', [])
    scans = parameters.get('scans', [])
    state = {'claimed': False, 'verifying': False}

    def get_default_device(_self):
        if not parameters.get('device', True):
            raise error('NoSuchDevice', 'No devices available')
        return dbus.ObjectPath(DEVICE_OBJ)

    def list_enrolled_fingers(_self, username):
        if username != user:
            raise error('PermissionDenied', 'Not authorized')
        if not fingers:
            raise error('NoEnrolledPrints', 'Failed to discover prints')
        return dbus.Array(fingers, signature='s')

    def claim(_self, username):
        if parameters.get('busy', False) or state['claimed']:
            raise error('AlreadyInUse', 'Device was already claimed')
        if username != user:
            raise error('PermissionDenied', 'Not authorized')
        state['claimed'] = True

    def release(_self):
        if not state['claimed']:
            raise error('ClaimDevice', 'Device was not claimed before use')
        state['claimed'] = False

    def verify_start(device, _finger):
        if not state['claimed']:
            raise error('ClaimDevice', 'Device was not claimed before use')
        if state['verifying']:
            raise error('AlreadyInUse', 'Verification already in progress')
        state['verifying'] = True
        pending = list(scans)

        def report():
            if not state['verifying'] or not pending:
                return False
            status = pending.pop(0)
            device.EmitSignal(DEVICE_IFACE, 'VerifyStatus', 'sb', [status, status not in RETRY])
            return bool(pending)

        GLib.timeout_add(50, report)

    def verify_stop(_self):
        if not state['verifying']:
            raise error('NoActionInProgress', 'No verification in progress')
        state['verifying'] = False

    mock.AddMethod(MAIN_IFACE, 'GetDefaultDevice', '', 'o', get_default_device)
    mock.AddObject(DEVICE_OBJ, DEVICE_IFACE,
                   {'name': dbus.String('Fake reader', variant_level=1),
                    'scan-type': dbus.String('press', variant_level=1)},
                   [('ListEnrolledFingers', 's', 'as', list_enrolled_fingers),
                    ('Claim', 's', '', claim),
                    ('Release', '', '', release),
                    ('VerifyStart', 's', '', verify_start),
                    ('VerifyStop', '', '', verify_stop)])
