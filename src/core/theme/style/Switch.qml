import Corvanel.Design

ToggleSwitch {}
