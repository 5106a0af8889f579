import Corvanel.Design

TamvoSwitch {}
