<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A few of the app's texts in German, only to show that a loaded catalogue reaches the views. -->
<TS version="2.1" language="de_DE">
<context>
    <name>LockView</name>
    <message>
        <source>Forgot PIN?</source>
        <translation>PIN vergessen?</translation>
    </message>
    <message>
        <source>My PLR Wallet</source>
        <translation>Meine PLR-Wallet</translation>
    </message>
</context>
<context>
    <name>plr::LockModel</name>
    <message>
        <source>Incorrect PIN</source>
        <translation>Falsche PIN</translation>
    </message>
</context>
</TS>
